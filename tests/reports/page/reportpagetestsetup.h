#pragma once

#include "qmltestsetup.h"
#include "reportcorpus.h"

#include <QQmlContext>

// The shared test set-up plus the report folders, published to the documents as corpus.
class ReportPageTestSetup : public QmlTestSetup
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSetup::qmlEngineAvailable(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("corpus"), &m_corpus);
    }

private:
    ReportCorpus m_corpus;
};
