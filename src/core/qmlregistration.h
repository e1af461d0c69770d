#pragma once

// Registers the native types with QML under the module AppTools 1.0. Shared by the
// program's start-up and the QML test set-up so both see the same module.
class QmlRegistration
{
public:
    static void registerTypes();
};
