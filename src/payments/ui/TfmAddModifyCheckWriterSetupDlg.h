#pragma once

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <functional>
#include <memory>

class TDMAppServerClient;
class TdmLocalNewCheckWriter;

// The agency's check layouts: Add and Modify open the layout editor, Ok
// saves every added, changed and deleted layout at once.
class TfmAddModifyCheckWriterSetupDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    explicit TfmAddModifyCheckWriterSetupDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmAddModifyCheckWriterSetupDlg() override;

    TdmLocalNewCheckWriter &CheckWriterDM() { return *m_dm; }
    // Whether the editor shows inches (else centimetres).
    bool Inches = true;
    // Runs the editor of a layout; tests answer it offscreen. Returns
    // whether it was confirmed.
    std::function<bool(TdmLocalNewCheckWriter &DM, qint64 CheckWriterNo)> OnEditLayout;

    void UpdateFieldsFromGrid() override {}
    void UpdateGridFromFields() override;
    void AddRecord() override;
    void UpdateRecord() override;

private:
    bool EditLayout(qint64 CheckWriterNo);
    std::unique_ptr<TdmLocalNewCheckWriter> m_dm;
};
