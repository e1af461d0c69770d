#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QSortFilterProxyModel>
#include <QString>

// The type filter of the warning list: each toggle hides or shows the rows of one type by
// rebuilding a pattern of the shown type texts over role 2. The three flags are properties
// so that the page's toggles show what the proxy filters, also when the list is created
// again after a type was hidden.
class VinWarningsSortProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(bool infosEnabled READ infosEnabled NOTIFY infosEnabledChanged FINAL)
    Q_PROPERTY(bool warningsEnabled READ warningsEnabled NOTIFY warningsEnabledChanged FINAL)
    Q_PROPERTY(bool errorsEnabled READ errorsEnabled NOTIFY errorsEnabledChanged FINAL)

public:
    enum FilterFlags { INFO_FLAG = 0, WARNING_FLAG = 1, ERROR_FLAG = 2 };
    Q_ENUM(FilterFlags)

    explicit VinWarningsSortProxyModel(QObject *parent = nullptr);

    Q_INVOKABLE void toggleInfos();
    Q_INVOKABLE void toggleWarnings();
    Q_INVOKABLE void toggleErrors();

    bool infosEnabled() const { return m_typeFlags.value(INFO_FLAG).first; }
    bool warningsEnabled() const { return m_typeFlags.value(WARNING_FLAG).first; }
    bool errorsEnabled() const { return m_typeFlags.value(ERROR_FLAG).first; }

Q_SIGNALS:
    void infosEnabledChanged();
    void warningsEnabledChanged();
    void errorsEnabledChanged();

private:
    void toggle(FilterFlags flag);
    void updateRegexFilter();

    QMap<FilterFlags, QPair<bool, QString>> m_typeFlags;
    const QList<FilterFlags> m_toggleOrder;
};
