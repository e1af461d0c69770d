#pragma once

#include <QObject>
#include <QSqlDatabase>

#include "creportcounter.h"
#include "creportproc.h"
#include "pelkoclipboard.h"
#include "pelkowarrantycode.h"
#include "toolitemmodel.h"
#include "unitconv.h"
#include "vindecode.h"

class QQmlEngine;
class QJSEngine;

// The one object through which QML pages reach native code (the singleton AppContext)
// and native code finds the shared tool objects. Its constructor is the program's real
// start-up: application-data folder, log, tool list, tool objects and database.
class PAppContext : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ToolItemModel *toolsModel READ toolsModel NOTIFY toolModelChanged)
    Q_PROPERTY(UnitConv *unitConv READ unitConv NOTIFY unitConvChanged FINAL)
    Q_PROPERTY(PelkoWarrantyCode *warrantyCode READ warrantyCode NOTIFY warrantyCodeChanged FINAL)
    Q_PROPERTY(CReportProc *reportsProc READ reportsProc NOTIFY reportsProcChanged FINAL)
    Q_PROPERTY(CReportCounter *reportsCounter READ reportsCounter NOTIFY reportsCounterChanged FINAL)
    Q_PROPERTY(PelkoClipboard *clipboard READ clipboard NOTIFY clipboardChanged FINAL)
    Q_PROPERTY(VinDecode *vinDecode READ vinDecode NOTIFY vinDecodeChanged FINAL)

public:
    static PAppContext *instance();
    static QObject *qmlInstance(QQmlEngine *engine, QJSEngine *scriptEngine);
    // True once a context exists; lets shutdown code avoid creating one needlessly.
    static bool exists();
    ~PAppContext() override;

    ToolItemModel *toolsModel() const { return m_toolsModel; }
    UnitConv *unitConv() const { return m_unitConv; }
    CReportProc *reportsProc() const { return m_reportsProc; }
    CReportCounter *reportsCounter() const { return m_reportsCounter; }
    PelkoClipboard *clipboard() const { return m_clipboard; }
    PelkoWarrantyCode *warrantyCode() const { return m_warrantyCode; }
    // Null in CUSTOMER builds.
    VinDecode *vinDecode() const { return m_vinDecode; }

Q_SIGNALS:
    void toolModelChanged();
    void unitConvChanged();
    void reportsProcChanged();
    void databaseError(QString error);
    void reportsCounterChanged();
    void reportExpChanged();
    void clipboardChanged();
    void dbCompareChanged();
    void warrantyCodeChanged();
    void vinDecodeChanged();

private:
    explicit PAppContext(QObject *parent = nullptr);
    void fillToolList();
    void openDefaultConnection();

    ToolItemModel *m_toolsModel = nullptr;
    UnitConv *m_unitConv = nullptr;
    CReportProc *m_reportsProc = nullptr;
    QSqlDatabase m_database;
    CReportCounter *m_reportsCounter = nullptr;
    PelkoClipboard *m_clipboard = nullptr;
    PelkoWarrantyCode *m_warrantyCode = nullptr;
    VinDecode *m_vinDecode = nullptr;
};
