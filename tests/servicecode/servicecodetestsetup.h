#pragma once

#include "decoderconfig.h"
#include "qmltestsetup.h"
#include "servicecodeencoder.h"

#include <QQmlContext>

#include <memory>

// The shared test set-up plus the test encoder, published to the documents as testEncoder,
// with the same weights that the application's decoder reads.
class ServiceCodeTestSetup : public QmlTestSetup
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSetup::qmlEngineAvailable(engine);
        m_encoder = std::make_unique<ServiceCodeEncoder>(DecoderConfig::load().weights);
        engine->rootContext()->setContextProperty(QStringLiteral("testEncoder"), m_encoder.get());
    }

private:
    std::unique_ptr<ServiceCodeEncoder> m_encoder;
};
