/*
 * Copies the records of the caller's payment dataset into a list once, in the constructor, and
 * keeps no reference to the dataset afterwards. The walk moves the dataset's own cursor and leaves
 * it past the last record, so a caller that depends on its position must restore it.
 */
#include "invoices/ui/TfmViewPartialPaymentsDlg.h"

#include "controls/FormatCents.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmViewPartialPaymentsDlg::TfmViewPartialPaymentsDlg(TClientDataSet &PartPay, const QString &Caption, QWidget *Owner)
    : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmViewPartialPaymentsDlg"));
    setWindowTitle(Caption);
    resize(520, 300);
    auto *layout = new QVBoxLayout(this);
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setHeaderLabels({QStringLiteral("Payment No"), QStringLiteral("Date"), QStringLiteral("Amount"),
                               QStringLiteral("Remarks")});
    layout->addWidget(ListView);
    auto *row = new QHBoxLayout;
    row->addStretch();
    BtnOK = new QPushButton(QStringLiteral("Ok"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    row->addWidget(BtnOK);
    layout->addLayout(row);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);

    // A closed dataset gives an empty list; the window and its button are already complete at this
    // point.
    if (!PartPay.Active())
        return;
    const QLocale locale;
    for (PartPay.First(); !PartPay.Eof(); PartPay.Next()) {
        auto f = [&](const char *Name) { return PartPay.FieldByName(QString::fromLatin1(Name)); };
        // A null date becomes an invalid QDate, which QLocale turns into an empty string, so the
        // cell stays blank.
        const QDate date = f("PaymentDate")->IsNull() ? QDate() : f("PaymentDate")->AsDate();
        // Passing ListView as parent appends the row and gives the tree ownership of it.
        auto *item = new QTreeWidgetItem(ListView, {f("PaymentNo")->AsString(), locale.toString(date, QLocale::ShortFormat),
                                                    FormatCents(f("Amount")->AsLargeInt()), f("Remarks")->AsString()});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The window opens with no row current or selected.
    ListView->setCurrentItem(nullptr);
    ListView->clearSelection();
}
