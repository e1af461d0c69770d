#pragma once

#include <QObject>

// Process-wide build type: decides which tools the program lists and creates.
// The value is fixed when the program is linked (see buildtypeconfig.cpp).
class GlobalFlags : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int buildType READ buildType NOTIFY buildTypeChanged)

public:
    enum BuildType {
        INTERNAL = 1,
        CUSTOMER = 2,
        TEST = 4,
    };
    Q_ENUM(BuildType)

    static GlobalFlags *instance();

    int buildType() const { return m_buildType; }
    bool isInternalOrTest() const { return m_buildType & (INTERNAL | TEST); }
    bool isTest() const { return m_buildType & TEST; }

Q_SIGNALS:
    void buildTypeChanged();

private:
    explicit GlobalFlags(QObject *parent = nullptr);
    int m_buildType;
};

// Defined by the build-type object that the executable links.
int pelkoConfiguredBuildType();
