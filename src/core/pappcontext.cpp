/*
 * Builds the single application context. Its constructor sets up the data folder and the log
 * handler, fills the tool list according to the build flags, creates the tool objects, opens the
 * default SQLite connection and prepares the schema. instance() and qmlInstance() share one static
 * pointer, and whichever runs first creates the context. The destructor clears the pointer, so
 * exists() reports false afterwards.
 */
#include "pappcontext.h"

#include "globalflags.h"
#include "globalutility.h"

#include <QDebug>
#include <QQmlEngine>
#include <QSqlError>
#include <QUrl>

namespace {
PAppContext *s_context = nullptr;
}

PAppContext::PAppContext(QObject *parent)
    : QObject(parent)
{
    // Runs before the objects below are made, so their start-up messages already pass through the
    // installed handler.
    GlobalUtility::setupAppDataLocation();
    GlobalUtility::instance()->installMessageHandler();

    m_toolsModel = new ToolItemModel(this);
    fillToolList();

    m_unitConv = new UnitConv(this);
    m_reportsProc = new CReportProc(this);
    // Taken from CReportCounter::instance() rather than created here, so this context is not its
    // parent.
    m_reportsCounter = CReportCounter::instance();
    m_clipboard = new PelkoClipboard(this);
    // Left null unless the flags report an internal or test build; callers must check vinDecode()
    // before use.
    if (GlobalFlags::instance()->isInternalOrTest())
        m_vinDecode = new VinDecode(this);

    // addDatabase without a connection name makes this Qt's default connection, apart from the
    // per-thread "thread_" connections that GlobalUtility hands out.
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    m_warrantyCode = new PelkoWarrantyCode(this);

    openDefaultConnection();
    GlobalUtility::initializeEmptyDatabase(m_database);
}

PAppContext::~PAppContext()
{
    // Only the current singleton clears the pointer, so destroying any other context leaves the
    // live one registered.
    if (s_context == this)
        s_context = nullptr;
}

void PAppContext::fillToolList()
{
    const GlobalFlags *flags = GlobalFlags::instance();
    m_toolsModel->addTool(QObject::tr("Decode Service Code"), QObject::tr("Decodes a PELKO VYT Service Code"),
                          QStringLiteral("qrc:/Pages/DecodeWarrantyCode.qml"),
                          QUrl(QStringLiteral("qrc:/Images/Icons/certificate.svg")),
                          QUrl(QStringLiteral("qrc:/Images/Icons/certificate_pressed.svg")));
    // Internal and test builds add three more tools and test builds one more; tools appear in the
    // list in the order they are added.
    if (flags->isInternalOrTest()) {
        m_toolsModel->addTool(QObject::tr("W358 Reports Processor"), QObject::tr("Processes the W358 reports for KPI data"),
                              QStringLiteral("qrc:/Pages/ReportProcesser.qml"),
                              QUrl(QStringLiteral("qrc:/Images/Icons/process.png")),
                              QUrl(QStringLiteral("qrc:/Images/Icons/process_pressed.png")));
        m_toolsModel->addTool(QObject::tr("AC Database compare"),
                              QObject::tr("Generates a report by comparing two VYT AC databases."),
                              QStringLiteral("qrc:/Pages/DatabaseCompare.qml"),
                              QUrl(QStringLiteral("qrc:/Images/Icons/database.svg")),
                              QUrl(QStringLiteral("qrc:/Images/Icons/database_pressed.svg")));
        m_toolsModel->addTool(QObject::tr("VIN Decode"), QObject::tr("Uses the NHTSA VIN APIs to retrive information"),
                              QStringLiteral("qrc:/Pages/VinDecode.qml"), QUrl(QStringLiteral("qrc:/Images/Icons/vin.svg")),
                              QUrl(QStringLiteral("qrc:/Images/Icons/vin_pressed.svg")));
    }
    if (flags->isTest()) {
        m_toolsModel->addTool(QObject::tr("Test Tool"), QObject::tr("Just for testing, if you see this someone screwed up"),
                              QStringLiteral("qrc:/Pages/TestTools.qml"),
                              QUrl(QStringLiteral("qrc:/Images/Icons/process.png")),
                              QUrl(QStringLiteral("qrc:/Images/Icons/process_pressed.png")));
    }
}

void PAppContext::openDefaultConnection()
{
    m_database.setDatabaseName(GlobalUtility::databasePath());
    if (m_database.open()) {
        qDebug() << "[PAppContext]" << "(constructor)" << "[APPCONTEXT] Database connection established";
        GlobalUtility::applyConnectionPragmas(m_database);
    } else {
        qDebug() << "[PAppContext]" << "(constructor)" << "Error: Failed to open database:" << m_database.lastError().text();
    }
}

PAppContext *PAppContext::instance()
{
    // Created lazily on the first native request, without a parent.
    if (!s_context)
        s_context = new PAppContext();
    return s_context;
}

bool PAppContext::exists()
{
    return s_context != nullptr;
}

QObject *PAppContext::qmlInstance(QQmlEngine *engine, QJSEngine *scriptEngine)
{
    Q_UNUSED(scriptEngine)
    if (!s_context)
        s_context = new PAppContext(engine);
    return s_context;
}
