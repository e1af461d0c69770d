/*
 * Registers the native types the QML pages use under the AppTools 1.0 module. Two are singletons
 * served by their provider functions, some are creatable, and the rest are uncreatable: QML can
 * hold them and read their enums but cannot instantiate them. It must run before the engine loads
 * a page that imports AppTools.
 */
#include "qmlregistration.h"

#include "creportcounter.h"
#include "creportexp.h"
#include "creportproc.h"
#include "dbcompare.h"
#include "filepathurl.h"
#include "measurevalue.h"
#include "pappcontext.h"
#include "pelkoclipboard.h"
#include "pelkowarrantycode.h"
#include "pelkowarrantycodedata.h"
#include "refrigeranttype.h"
#include "servicetype.h"
#include "typingcleaner.h"
#include "unitconv.h"
#include "vindecode.h"

#include <QQmlEngine>

void QmlRegistration::registerTypes()
{
    const char *uri = "AppTools";
    // The provider is PAppContext::qmlInstance, so QML and native code share one context object.
    qmlRegisterSingletonType<PAppContext>(uri, 1, 0, "AppContext", PAppContext::qmlInstance);
    qmlRegisterSingletonType<FilePathUrl>(uri, 1, 0, "FilePathUrl", FilePathUrl::qmlInstance);
    qmlRegisterType<PelkoWarrantyCodeData>(uri, 1, 0, "WarrantyCodeData");
    // Created from QML through the default-argument constructor, so it attaches to the application
    // context's converter as a gas weight.
    qmlRegisterType<MeasureValue>(uri, 1, 0, "MeasureValue");
    qmlRegisterType<ServiceType>(uri, 1, 0, "ServiceType");
    qmlRegisterType<RefrigerantType>(uri, 1, 0, "RefrigerantType");
    qmlRegisterType<UnitConv>(uri, 1, 0, "UnitConv");
    qmlRegisterType<TypingCleaner>(uri, 1, 0, "TypingCleaner");
    // QML receives these through AppContext properties; a page that tries to create one gets the
    // given text as its error.
    qmlRegisterUncreatableType<VinDecode>(uri, 1, 0, "VinDecode", QStringLiteral("register the VinDecode class to qml"));
    qmlRegisterUncreatableType<CReportProc>(uri, 1, 0, "CReportProc", QStringLiteral("register the CReportProc class to qml"));
    qmlRegisterUncreatableType<CReportCounter>(uri, 1, 0, "CReportCounter",
                                               QStringLiteral("register the CReportCounter class to qml"));
    qmlRegisterUncreatableType<CReportExp>(uri, 1, 0, "CReportExp", QStringLiteral("register the CReportExp class to qml"));
    qmlRegisterUncreatableType<PelkoWarrantyCode>(uri, 1, 0, "WarrantyCode",
                                                  QStringLiteral("register the WarrantyCode class to qml"));
    qmlRegisterUncreatableType<DBCompare>(uri, 1, 0, "DBCompare", QStringLiteral("register the DBCompare class to qml"));
    qmlRegisterUncreatableType<PelkoClipboard>(uri, 1, 0, "Clipboard", QStringLiteral("register the Clipboard to qml"));
    // CReportExp and CReportProc are registered again under Enums names, so their enums can also
    // be reached by those names.
    qmlRegisterUncreatableType<CReportExp>(uri, 1, 0, "CReportExpEnums", QStringLiteral("register the CReportExp Enums to qml"));
    qmlRegisterUncreatableType<CReportProc>(uri, 1, 0, "CReportProcEnums",
                                            QStringLiteral("register the CReportProc Enums to qml"));
}
