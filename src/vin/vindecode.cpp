/*
 * Connects the page's decode requests to a VinRequest, and turns its JSON results into rows of the
 * data model and the warnings model, each shown through its sort or filter proxy. The decode and
 * stopDecode signals travel to the request. The request's result, error, start and end signals
 * come back, and the last three are passed on unchanged. Four user inputs live both in members and
 * in QSettings, and each setter writes and signals only when the value changes. dataToCsv reads
 * the proxy, so the CSV holds the rows in their current sort and search order, and exportToCsv
 * writes that text to a file.
 */
#include "vindecode.h"

#include "globalutility.h"
#include "replacingfile.h"

#include <QDebug>
#include <QJsonObject>
#include <QSettings>
#include <QTextStream>

namespace {
const QString kSettingsGroup = QStringLiteral("VinDecode");
const QString kVinKey = QStringLiteral("vin");
const QString kModelYearKey = QStringLiteral("modelyear");
const QString kLastCsvFolderKey = QStringLiteral("lastusedexpcsvfolder");
const QString kLastFilterKey = QStringLiteral("lastusedfilter");
// Seventeen characters, each a letter, a digit, "*" or "!", with optional white space around them;
// lower and upper case letters are both admitted even though the match is case-sensitive.
const QString kVinPattern = QStringLiteral("\\s*[a-zA-Z0-9\\*!]{17}\\s*");

// The element of the results array that carries the service's remarks; 1 to 3 are skipped.
const int kWarningsIndex = 4;

// A member's value when it is a JSON string, else the empty text.
QString memberText(const QJsonValue &element, const QString &key)
{
    // toObject() of a non-object element gives an empty object, so a missing element or member
    // also yields the empty text.
    const QJsonValue value = element.toObject().value(key);
    return value.isString() ? value.toString() : QString();
}

QString csvField(const QString &text)
{
    // Comma as the separator, the same character dataToCsv joins the fields with.
    return GlobalUtility::csvField(text, QLatin1Char(','));
}
}

VinDecode::VinDecode(QObject *parent, const QUrl &serviceUrl)
    : QObject(parent)
    , m_request(new VinRequest(this, serviceUrl))
    , m_regexExpr(kVinPattern, Qt::CaseSensitive, QRegExp::RegExp)
    , m_dataModel(new VinDataModel(this))
    , m_dataProxy(new VinDataSortProxyModel(this))
    , m_warningsModel(new VinWarningsModel(this))
    , m_warningsProxy(new VinWarningsSortProxyModel(this))
{
    // The page only ever sees the proxies, through the dataModel and warningsModel properties;
    // each proxy shows its own source model.
    m_warningsProxy->setSourceModel(m_warningsModel);
    m_dataProxy->setSourceModel(m_dataModel);
    makeConnections();
    loadSettings();
}

void VinDecode::makeConnections()
{
    // decode and stopDecode are signals of this object: the page emits them and the request's
    // slots run, and nothing here calls the request directly.
    connect(this, &VinDecode::decode, m_request, &VinRequest::requestDecode);
    connect(this, &VinDecode::stopDecode, m_request, &VinRequest::stopRequests);
    // Errors, start and end are forwarded signal to signal; only the result data passes through
    // decodeDataReceived.
    connect(m_request, &VinRequest::resultData, this, &VinDecode::decodeDataReceived);
    connect(m_request, &VinRequest::processError, this, &VinDecode::decodeError);
    connect(m_request, &VinRequest::requestStarted, this, &VinDecode::requestStarted);
    connect(m_request, &VinRequest::requestEnded, this, &VinDecode::requestEnded);
}

void VinDecode::loadSettings()
{
    // Each value falls back to the empty text when its key is absent; no change signal is emitted,
    // since the object is still being constructed.
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    m_vin = settings.value(kVinKey, QString()).toString();
    m_modelYear = settings.value(kModelYearKey, QString()).toString();
    m_lastUsedCsvExpFolder = settings.value(kLastCsvFolderKey, QString()).toString();
    m_lastUsedFilter = settings.value(kLastFilterKey, QString()).toString();
    settings.endGroup();
}

bool VinDecode::storeSetting(QString &member, const QString &value, const QString &key)
{
    // An unchanged value writes nothing and returns false, so callers emit their change signal
    // only on a real change.
    if (member == value)
        return false;
    member = value;
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    settings.setValue(key, value);
    settings.endGroup();
    return true;
}

void VinDecode::setVin(const QString &vin)
{
    // The VIN is trimmed before the comparison, so " ABC " after "ABC" stores nothing and emits
    // nothing.
    if (storeSetting(m_vin, vin.trimmed(), kVinKey))
        emit vinChanged();
}

void VinDecode::setModelYear(const QString &modelYear)
{
    if (storeSetting(m_modelYear, modelYear, kModelYearKey))
        emit modelYearChanged();
}

void VinDecode::setLastUsedCsvExpFolder(const QString &folder)
{
    if (storeSetting(m_lastUsedCsvExpFolder, folder, kLastCsvFolderKey))
        emit lastUsedCsvExpFolderChanged();
}

void VinDecode::setLastUsedFilter(const QString &filter)
{
    if (storeSetting(m_lastUsedFilter, filter, kLastFilterKey))
        emit lastUsedFilterChanged();
}

void VinDecode::decodeDataReceived(const QJsonArray &data)
{
    qDebug() << "[VINDECODE]" << "(decodeDataReceived)" << "received VIN data" << data;
    // Both models are cleared first, so a new result replaces the earlier one's rows instead of
    // adding to them.
    m_warningsModel->clear();
    m_dataModel->clear();

    // Example with six elements: index 0 becomes a data row when its Value is not empty, indices 1
    // to 3 are dropped, index 4 feeds the warnings, and index 5 is a data row again.
    for (int i = 0; i < data.size(); ++i) {
        const QJsonValue element = data.at(i);
        if (i >= 1 && i < kWarningsIndex)
            continue;
        if (i == kWarningsIndex) {
            addWarnings(memberText(element, QStringLiteral("Value")));
            continue;
        }
        const QString value = memberText(element, QStringLiteral("Value"));
        // An element whose Value is empty or not a string adds no row.
        if (value.isEmpty())
            continue;
        m_dataModel->addRow(memberText(element, QStringLiteral("Variable")), value,
                            memberText(element, QStringLiteral("VariableId")),
                            memberText(element, QStringLiteral("ValueId")));
    }

    qDebug() << "[VINDECODE]" << "(decodeDataReceived)" << "VinDataModel created with" << m_dataModel->rowCount()
             << "entries";
    // Emitted also for an empty array, which leaves both models empty; with fewer than five
    // elements no warnings are added.
    emit decodeSuccess();
}

void VinDecode::addWarnings(const QString &text)
{
    // "code - message; code - message; ...": a part without "-" is an information (code
    // "0"), and a message is cut at its own first "-".
    const QStringList parts = text.split(QLatin1Char(';'));
    // Example: "1 - Check digit; 400 - Invalid" gives the rows ("1", "Check digit") and ("400",
    // "Invalid"). An empty text still splits into one empty part and so adds one row with code "0"
    // and an empty message.
    for (const QString &part : parts) {
        const QStringList pieces = part.split(QLatin1Char('-'));
        if (pieces.size() == 1)
            m_warningsModel->addWarning(QStringLiteral("0"), pieces.first().trimmed());
        else
            m_warningsModel->addWarning(pieces.at(0).trimmed(), pieces.at(1).trimmed());
    }
}

QString VinDecode::dataToCsv()
{
    // Rows and cells come from the proxy, so rows hidden by the search are left out and the order
    // is the current sort. Header texts are read from the source model, whose columns the proxy
    // does not filter.
    const int rows = m_dataProxy->rowCount();
    const int columns = m_dataProxy->columnCount();

    QStringList fields;
    for (int column = 0; column < columns; ++column)
        fields << csvField(m_dataModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    // Every line, the header included, ends with "\n"; with no rows the CSV is the header line
    // alone.
    QString csv = fields.join(QLatin1Char(',')) + QLatin1Char('\n');

    for (int row = 0; row < rows; ++row) {
        fields.clear();
        for (int column = 0; column < columns; ++column)
            fields << csvField(m_dataProxy->data(m_dataProxy->index(row, column), Qt::DisplayRole).toString());
        csv += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }

    qDebug() << "[VINDECODE]" << "(dataToCsv)" << "(dataToCsv)" << csv;
    return csv;
}

bool VinDecode::exportToCsv(const QString &filePath)
{
    // A text that is not a file URL gives an empty path, which cannot be opened.
    const QString path = QUrl(filePath, QUrl::TolerantMode).toLocalFile();
    // A non-empty refusal text from GlobalUtility::databaseWriteRefusal stops the export before
    // any file is opened.
    const QString refusal = GlobalUtility::databaseWriteRefusal(path);
    if (!refusal.isEmpty()) {
        qDebug() << "[VINDECODE]" << "(exportToCsv)" << "Could not open file for writing" << filePath << refusal;
        return false;
    }
    ReplacingFile file(path);
    if (!file.open()) {
        qDebug() << "[VINDECODE]" << "(exportToCsv)" << "Could not open file for writing" << filePath << file.errorString();
        return false;
    }
    // The stream is flushed before commit, so no text still buffered in the stream is left out of
    // the committed file.
    QTextStream stream(file.device());
    stream << dataToCsv();
    stream.flush();
    // A failed write leaves an earlier file of that name as it was.
    if (!file.commit()) {
        qDebug() << "[VINDECODE]" << "(exportToCsv)" << "ERROR: could not write file" << path << file.errorString();
        return false;
    }
    return true;
}
