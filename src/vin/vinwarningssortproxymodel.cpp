/*
 * Keeps one shown-or-hidden flag per type, each paired with the type text it matches, and rebuilds
 * the filter pattern after every toggle. The fixed toggle order makes the pattern's alternatives
 * always come as Info, Warning, Error.
 */
#include "vinwarningssortproxymodel.h"

#include "vinwarningsmodel.h"

#include <QDebug>

VinWarningsSortProxyModel::VinWarningsSortProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_typeFlags{{INFO_FLAG, {true, QStringLiteral("Info")}},
                  {WARNING_FLAG, {true, QStringLiteral("Warning")}},
                  {ERROR_FLAG, {true, QStringLiteral("Error")}}}
    , m_toggleOrder{INFO_FLAG, WARNING_FLAG, ERROR_FLAG}
{
    // No pattern until the first toggle: every row passes, "Not Defined" ones included.
    setFilterRole(VinWarningsModel::TypeRole);
}

void VinWarningsSortProxyModel::toggleInfos()
{
    toggle(INFO_FLAG);
    emit infosEnabledChanged();
}

void VinWarningsSortProxyModel::toggleWarnings()
{
    toggle(WARNING_FLAG);
    emit warningsEnabledChanged();
}

void VinWarningsSortProxyModel::toggleErrors()
{
    toggle(ERROR_FLAG);
    emit errorsEnabledChanged();
}

void VinWarningsSortProxyModel::toggle(FilterFlags flag)
{
    m_typeFlags[flag].first = !m_typeFlags[flag].first;
    updateRegexFilter();
}

void VinWarningsSortProxyModel::updateRegexFilter()
{
    QString pattern;
    for (FilterFlags flag : m_toggleOrder) {
        const QPair<bool, QString> &entry = m_typeFlags[flag];
        if (entry.first)
            pattern += entry.second + QLatin1Char(' ');
    }
    // Example: with infos hidden, "Warning Error " becomes "Warning|Error". With all three hidden,
    // "$^" matches no type text, so every row is hidden.
    pattern = pattern.trimmed().replace(QLatin1Char(' '), QLatin1Char('|'));
    if (pattern.isEmpty())
        pattern = QStringLiteral("$^");
    qDebug() << "[VINWARNINGSSORTPROXYMODEL]" << "(updateRegexFilter)" << "setting filter to" << pattern;
    setFilterRegExp(pattern);
}
