/*
 * Checks that a form gets its texts from the translation table and the current country when it is
 * built. initTestCase merges the test rows into the program's table, saves it and loads the file
 * into the shared translation manager. A test then sets the country number and creates
 * TfmSettlementDlg, whose constructor ends with TranslateForm, and compares the texts of the
 * controls. Other tests cover the name used for the lookup and the link between a caption's "&"
 * and the control beside it, for which they need no rows.
 */
#include "foundation/translation/TranslationManager.h"
#include "controls/FormTranslation.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// A dialog as the program builds them: controls first, then the translation.
class TfmSettlementDlg : public QDialog {
public:
    // Rows are matched by object name, so the names are set while the controls are built.
    // TranslateForm comes last, since it can translate just the controls that exist by then.
    explicit TfmSettlementDlg(const QString& Name)
    {
        setObjectName(Name);
        setWindowTitle("Settlement");
        auto* Layout = new QVBoxLayout(this);
        auto* Bar = new QMenuBar(this);
        auto* File = Bar->addMenu("&File");
        auto* Sub = File->addMenu("Reports");
        Sub->setObjectName("MenuReports");
        auto* Deep = Sub->addMenu("More");
        // The action lies below File, Reports and More, so its row takes effect only if the
        // translation goes down through nested menus.
        Deep->addAction("Hotel")->setObjectName("ActHotelReport");
        Layout->setMenuBar(Bar);
        LabelZip = new QLabel("%StrZip%:", this);
        LabelZip->setObjectName("LabelZip");
        Layout->addWidget(LabelZip);
        EditZip = new QLineEdit(this);
        EditZip->setObjectName("EditZip");
        // The label has the same placeholder in mixed case. Both must give the same word, so case
        // does not count.
        EditZip->setPlaceholderText("%STRZIP%");
        EditZip->setToolTip("Enter the %StrZip%");
        Layout->addWidget(EditZip);
        RadioGroupSubmit = new QGroupBox("Submit To", this);
        RadioGroupSubmit->setObjectName("RadioGroupSubmit");
        auto* RL = new QVBoxLayout(RadioGroupSubmit);
        for (const char* T : { "Supplier", "Voucher", "Airline" })
            RL->addWidget(new QRadioButton(T, RadioGroupSubmit));
        Layout->addWidget(RadioGroupSubmit);
        ListBoxKinds = new QListWidget(this);
        ListBoxKinds->setObjectName("ListBoxKinds");
        ListBoxKinds->addItems({ "One", "%StrIAR%" });
        Layout->addWidget(ListBoxKinds);
        ComboTax = new QComboBox(this);
        ComboTax->setObjectName("ComboTax");
        // "50%" has a single percent sign and thus no placeholder, so it must come through
        // unchanged.
        ComboTax->addItems({ "%StrGSTVAT%", "None", "50%" });
        Layout->addWidget(ComboTax);
        ListViewTotals = new QTreeWidget(this);
        ListViewTotals->setObjectName("ListViewTotals");
        ListViewTotals->setHeaderLabels({ "%STRARC% No", "Amount", "Tax" });
        Layout->addWidget(ListViewTotals);
        Pages = new QTabWidget(this);
        Pages->setObjectName("Pages");
        auto* Page = new QWidget;
        Page->setObjectName("TabSheetTax");
        Pages->addTab(Page, "Tax");
        // This page has no object name for a row to refer to, but the placeholder in its title is
        // still resolved.
        Pages->addTab(new QWidget, "%StrState%");
        Layout->addWidget(Pages);
        BtnOK = new QPushButton("OK", this);
        BtnOK->setObjectName("BtnOK");
        Layout->addWidget(BtnOK);
        FormTranslation::TranslateForm(this);
    }

    QLabel* LabelZip;
    QLineEdit* EditZip;
    QGroupBox* RadioGroupSubmit;
    QListWidget* ListBoxKinds;
    QComboBox* ComboTax;
    QTreeWidget* ListViewTotals;
    QTabWidget* Pages;
    QPushButton* BtnOK;
};

// One row of the translation table. Column is 0 for the control itself and counts from 1 for its
// parts, so 3 means the third radio button or header title. CountryNo 0 ties the value to no
// country.
struct TRow {
    const char *Object, *Property;
    int Column;
    int CountryNo;
    const char* Value;
};

// Values may hold placeholders themselves, so a row is applied first and its text resolved after.
// HINT is a tooltip at column 0 but a header title at column 3 of the list view. ITEM 9 and
// NoSuchControl match nothing and must be passed over without harm to the other rows.
const TRow Rows[] = {
    { "fmSettlementDlg", "CAPTION", 0, 0, "%STRARC% Settlement" },
    { "BtnOK", "CAPTION", 0, 1, "Close" },
    { "BtnOK", "CAPTION", 0, 4, "Close (UK)" },
    { "BtnOK", "HINT", 0, 0, "Closes the %StrARC% settlement" },
    { "LabelZip", "HINT", 0, 0, "%StrState% and %StrZip%" },
    { "RadioGroupSubmit", "ITEM", 3, 0, "%StrARC%" },
    { "RadioGroupSubmit", "ITEM", 9, 0, "out of range" },
    { "ListBoxKinds", "ITEM", 1, 0, "must not change" },
    { "ListViewTotals", "HINT", 3, 0, "%StrTotalGSTVAT%" },
    { "ActHotelReport", "CAPTION", 0, 0, "%STRIAR% Report" },
    { "TabSheetTax", "CAPTION", 0, 0, "%StrGSTVAT%" },
    { "NoSuchControl", "CAPTION", 0, 0, "ignored" },
};

} // namespace

class TestFormTranslation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The program's own table plus the rows of the test dialog.
        TTranslationManager Builder;
        Builder.LoadTranslations();
        QVERIFY(Builder.TranslationsLoaded());
        // The country code follows from the number: 4 gives UK, 1 gives US, and 0 gives an empty
        // code.
        for (const auto& R : Rows)
            Builder.AddUpdateFormObject("SettlementDlg", "fmSettlementDlg", R.Object, R.Property, R.Column, "EN",
                R.CountryNo == 4 ? "UK" : (R.CountryNo == 1 ? "US" : ""), R.CountryNo, R.Value);
        const QString Dir = qEnvironmentVariable("VESKO_TEST_TMP", QDir::tempPath()) + "/translation";
        QDir().mkpath(Dir);
        const QString Path = Dir + "/forms.CDS";
        Builder.SaveTranslations(Path);
        // The forms read the shared manager and not Builder, so the rows reach it through the
        // saved file, which puts them through a save and a load as well.
        Translate::TranslationManager().LoadTranslations(Path);
        QVERIFY(Translate::TranslationManager().TranslationsLoaded());
    }

    void TranslationName_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Expected");
        // An instance number is an underscore and one digit at the end: "_1" is dropped, while
        // "_a" and "_12" belong to the name.
        QTest::newRow("further instance drops _digit") << "fmInvoiceDlg_1"
                                                       << "fmInvoiceDlg";
        QTest::newRow("underscore and letter kept") << "fmInvoiceDlg_a"
                                                    << "fmInvoiceDlg_a";
        QTest::newRow("underscore and two digits kept") << "fmInvoiceDlg_12"
                                                        << "fmInvoiceDlg_12";
        QTest::newRow("plain name") << "fmInvoiceDlg"
                                    << "fmInvoiceDlg";
        // The name is shorter than the two-character ending looked for, so it must come back as it
        // is.
        QTest::newRow("short name") << "f"
                                    << "f";
    }
    void TranslationName()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Expected);
        QCOMPARE(FormTranslation::TranslationName(Name), Expected);
    }

    void TranslatedOnCreation_data()
    {
        QTest::addColumn<int>("CountryNo");
        QTest::addColumn<QString>("FormName");
        QTest::addColumn<QString>("Title");
        QTest::addColumn<QString>("Ok");
        QTest::addColumn<QString>("Zip");
        QTest::addColumn<QString>("Radio3");
        QTest::addColumn<QString>("Header3");
        QTest::addColumn<QString>("Tax");
        // The title row turns "Settlement" into "%STRARC% Settlement" and then into "ARC
        // Settlement"; country 4 gets BSP from the same row. BtnOK has rows for countries 1 and 4
        // but none for 0, and with 0 set it shows the text of country 1.
        QTest::newRow("default country") << 0 << "fmSettlementDlg"
                                         << "ARC Settlement"
                                         << "Close"
                                         << "Zip Code"
                                         << "ARC"
                                         << "Total GST"
                                         << "GST";
        QTest::newRow("country 4") << 4 << "fmSettlementDlg"
                                   << "BSP Settlement"
                                   << "Close (UK)"
                                   << "Postal Code"
                                   << "BSP"
                                   << "Total VAT"
                                   << "VAT";
        // The ending "_2" is dropped for the lookup, so the rows for fmSettlementDlg apply here
        // too.
        QTest::newRow("second instance uses the same rows") << 4 << "fmSettlementDlg_2"
                                                            << "BSP Settlement"
                                                            << "Close (UK)"
                                                            << "Postal Code"
                                                            << "BSP"
                                                            << "Total VAT"
                                                            << "VAT";
        // No test row belongs to this form, so OK, Airline and Tax stay as built. The zip texts
        // and the combo entry still change, because their placeholders are in the dialog's own
        // texts.
        QTest::newRow("no rows: placeholders still resolved") << 4 << "fmOtherDlg"
                                                              << "Settlement"
                                                              << "OK"
                                                              << "Postal Code"
                                                              << "Airline"
                                                              << "Tax"
                                                              << "VAT";
    }
    void TranslatedOnCreation()
    {
        QFETCH(int, CountryNo);
        QFETCH(QString, FormName);
        QFETCH(QString, Title);
        QFETCH(QString, Ok);
        QFETCH(QString, Zip);
        QFETCH(QString, Radio3);
        QFETCH(QString, Header3);
        QFETCH(QString, Tax);
        // Must come before the dialog is created, since its constructor does the translation. The
        // setting stays in the shared manager, so a test that depends on the country sets its own.
        Translate::TranslationManager().SetCurrentCountryNo(CountryNo);
        TfmSettlementDlg Dlg(FormName);
        QCOMPARE(Dlg.windowTitle(), Title);
        QCOMPARE(Dlg.BtnOK->text(), Ok);
        // The placeholder is just a part of the text; the colon after it is kept.
        QCOMPARE(Dlg.LabelZip->text(), Zip + ":");
        QCOMPARE(Dlg.EditZip->placeholderText(), Zip);
        QCOMPARE(Dlg.EditZip->toolTip(), "Enter the " + Zip);
        const auto Radios = Dlg.RadioGroupSubmit->findChildren<QRadioButton*>();
        QCOMPARE(Radios.size(), 3);
        QCOMPARE(Radios[0]->text(), QString("Supplier"));
        // Column 3 of the row counts from 1 and lands on index 2 here. The header check below
        // shifts in the same way.
        QCOMPARE(Radios[2]->text(), Radio3);
        QCOMPARE(Dlg.ListViewTotals->headerItem()->text(2), Header3);
        QCOMPARE(Dlg.ListViewTotals->headerItem()->text(0), (CountryNo == 4 ? "BSP" : "ARC") + QString(" No"));
        QCOMPARE(Dlg.ComboTax->itemText(0), Tax);
        QCOMPARE(Dlg.ComboTax->itemText(2), QString("50%"));
        QCOMPARE(Dlg.Pages->tabText(1), CountryNo == 4 ? QString("County") : QString("State"));
        // The table has an ITEM row for this entry, but list box entries do not take such rows;
        // they just have placeholders resolved, as the next check shows.
        QCOMPARE(Dlg.ListBoxKinds->item(0)->text(), QString("One"));
        QCOMPARE(Dlg.ListBoxKinds->item(1)->text(), CountryNo == 4 ? QString("HOT") : QString("IAR"));
    }

    void HintsTabsAndNestedMenus()
    {
        Translate::TranslationManager().SetCurrentCountryNo(4);
        TfmSettlementDlg Dlg("fmSettlementDlg");
        QCOMPARE(Dlg.BtnOK->toolTip(), QString("Closes the BSP settlement"));
        // One row value with two placeholders, both resolved for country 4.
        QCOMPARE(Dlg.LabelZip->toolTip(), QString("County and Postal Code"));
        // The row names the page widget TabSheetTax, yet its caption ends up as the tab title in
        // Pages.
        QCOMPARE(Dlg.Pages->tabText(0), QString("VAT"));
        auto* Action = Dlg.findChild<QAction*>("ActHotelReport");
        QVERIFY(Action);
        QCOMPARE(Action->text(), QString("HOT Report"));
    }

    // A caption's "&" underlines a letter of the control beside it, whatever layout holds the
    // pair; with no control there to take the focus the marks go, so no "&" shows as text.
    void CaptionMnemonics_data()
    {
        QTest::addColumn<QString>("Layout");
        QTest::addColumn<QString>("Caption");
        QTest::addColumn<bool>("FieldBeside");
        QTest::addColumn<bool>("Buddy");
        QTest::addColumn<QString>("Shown");
        QTest::newRow("grid row") << "grid" << "Payable &Number" << true << true << "Payable &Number";
        QTest::newRow("form row") << "form" << "R&emarks" << true << true << "R&emarks";
        // "&&" is the escaped form of a visible ampersand. QLabel interprets it while a buddy is
        // set, so the text must keep both marks.
        QTest::newRow("box") << "box" << "Account &Name && Number" << true << true << "Account &Name && Number";
        QTest::newRow("nothing beside") << "grid" << "B&ranch Name" << false << false << "Branch Name";
        // Without a buddy QLabel shows ampersands literally, so the pair has to be cut to one.
        QTest::newRow("doubled, nothing beside") << "box" << "Name && Number" << false << false << "Name & Number";
        // An "&" before a space marks no letter. The caption therefore gets no buddy although a
        // field is beside it, and its text stays.
        QTest::newRow("plain ampersand") << "grid" << "Bed & Breakfast" << true << false << "Bed & Breakfast";
    }
    void CaptionMnemonics()
    {
        QFETCH(QString, Layout);
        QFETCH(QString, Caption);
        QFETCH(bool, FieldBeside);
        QFETCH(bool, Buddy);
        QFETCH(QString, Shown);
        QDialog Dlg;
        Dlg.setObjectName("fmCaptionsDlg");
        auto* Label = new QLabel(Caption, &Dlg);
        // A QLabel takes no focus by default, so it fills the place beside the caption without
        // qualifying as its buddy.
        QWidget* Beside = FieldBeside ? static_cast<QWidget*>(new QLineEdit(&Dlg)) : new QLabel("0.00", &Dlg);
        if (Layout == "grid") {
            auto* G = new QGridLayout(&Dlg);
            // Row 0 puts a line edit above the tested pair. The search must keep to the caption's
            // own row, or "B&ranch Name" would be tied to that edit.
            G->addWidget(new QLabel("Other", &Dlg), 0, 0);
            G->addWidget(new QLineEdit(&Dlg), 0, 1);
            G->addWidget(Label, 1, 0);
            G->addWidget(Beside, 1, 1);
        } else if (Layout == "form") {
            auto* F = new QFormLayout(&Dlg);
            F->addRow(Label, Beside);
        } else {
            auto* Outer = new QVBoxLayout(&Dlg);
            // The pair sits in a layout nested in the dialog's own, so the neighbour is found only
            // by looking into child layouts.
            auto* Row = new QHBoxLayout;
            Outer->addLayout(Row);
            Row->addWidget(Label);
            Row->addWidget(Beside);
        }
        FormTranslation::TranslateForm(&Dlg);
        // Compares the widget itself, so a buddy taken from another row would fail here too.
        QCOMPARE(Label->buddy(), Buddy ? Beside : nullptr);
        QCOMPARE(Label->text(), Shown);
    }
};

QTEST_MAIN(TestFormTranslation)
#include "tst_FormTranslation.moc"
