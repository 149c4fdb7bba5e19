/*
 * Declares the frame that edits a segment row, with its overrides of the base frame's steps for
 * loading, checking and storing. The edits are public and belong to their Qt parents, so they must
 * not be deleted by hand. CheckAddUpdate and UpdateGridFromFields share SegmentIndexNo and depend
 * on being called in that order.
 */
#pragma once
// The air segments of a booking. New rows are numbered after the last one, so
// the order the segments were entered in survives deletions.

#include "controls/TfmBaseAddModifyCDSFrame.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TDecimalEdit;

class TfmBookingSegmentFrame : public TfmBaseAddModifyCDSFrame
{
    Q_OBJECT

public:
    explicit TfmBookingSegmentFrame(QWidget *Parent = nullptr);
    ~TfmBookingSegmentFrame() override;

    QLineEdit *EditDepartCity = nullptr;
    QLineEdit *EditArrivalCity = nullptr;
    TDateEdit *EditSDepartDate = nullptr;
    QLineEdit *EditDepartTime = nullptr;
    TDateEdit *EditSArrivalDate = nullptr;
    QLineEdit *EditArrivalTime = nullptr;
    QLineEdit *EditAirline = nullptr;
    QLineEdit *EditFlightNo = nullptr;
    QCheckBox *CheckBoxConnection = nullptr;
    TDecimalEdit *EditFare = nullptr;
    QLineEdit *EditFareBasis = nullptr;
    QLineEdit *EditTktDesig = nullptr;
    QLineEdit *EditClassOfSvc = nullptr;
    TDecimalEdit *EditMileage = nullptr;
    QPushButton *BtnDepartCity = nullptr;
    QPushButton *BtnArriveCity = nullptr;
    QPushButton *DeleteAllButton = nullptr;

    void Translate() override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void ClearFields() override;
    void CheckAddUpdate(bool IsAdd) override;
    void EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn) override;

public slots:
    void SegmentChange();
    void BtnDepartCityClick();
    void DeleteAllButtonClick();

private:
    // Number waiting for the next new row; -1 when none is waiting.
    int SegmentIndexNo = -1;
    // True while the frame fills its own edits, so SegmentChange ignores their signals.
    bool m_loading = false;
};
