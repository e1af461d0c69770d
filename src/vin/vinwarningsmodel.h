#pragma once

#include <QAbstractItemModel>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// The numbered remarks that the web service returns with a decoded VIN: code, type text and
// message per row. Each code gets its type (information, warning, error) from a fixed table,
// and the rows of each type are counted for the page's tab title. Roles are numbered from 0
// (display, code, type, row); the type filter works on role 2.
class VinWarningsModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(int infoCount READ infoCount NOTIFY infoCountChanged FINAL)
    Q_PROPERTY(int warningCount READ warningCount NOTIFY warningCountChanged FINAL)
    Q_PROPERTY(int errorCount READ errorCount NOTIFY errorCountChanged FINAL)

public:
    enum Type { UNDEFINED = -1, INFO = 0, WARNING = 1, ERROR = 2 };
    Q_ENUM(Type)

    enum Role { DisplayRole = 0, CodeRole = 1, TypeRole = 2, RowRole = 3 };

    explicit VinWarningsModel(QObject *parent = nullptr);

    void addWarning(const QString &code, const QString &message);
    Q_INVOKABLE void clear();

    int infoCount() const { return m_infoCount; }
    int warningCount() const { return m_warningCount; }
    int errorCount() const { return m_errorCount; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void infoCountChanged();
    void warningCountChanged();
    void errorCountChanged();

private:
    Type typeOfCode(const QString &code) const;
    void updateCounters();

    int m_columnCount;
    QVector<QVector<QString>> m_rows;
    int m_infoCount = 0;
    int m_warningCount = 0;
    int m_errorCount = 0;
    const QMap<Type, QString> m_typeNames;
    const QMap<int, Type> m_codeTypes;
};
