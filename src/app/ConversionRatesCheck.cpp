// Conversion rates are kept against the agency's own currency: without one there is
// nothing to convert to.

#include "controls/TShellActions.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/Exception.h"

VESKO_REGISTER_SHELL_CHECK(TfmAddModifyCurrencyConvDlg, QStringLiteral("TfmAddModifyCurrencyConvDlg"),
                           [](QWidget *, const QVariantMap &) {
                               if (TGlobalDefaults::Instance().DefaultCurrencyCode.trimmed().isEmpty())
                                   throw Exception(QStringLiteral("Please Set The Local Currency Code in Global "
                                                                  "Defaults Before Entering Conversion Rates"));
                           })
