#pragma once

#include "vinrequest.h"

#include <QNetworkAccessManager>
#include <QObject>

// The local test server listens on loopback, which Qt's bearer management does not count
// as a network: on a machine without another interface (a build farm without network, a
// network namespace with loopback only) it reports the network as not accessible, and
// every request would stop before it reaches the server. A request made accessible here
// reads its accessibility from the test instead: the server on loopback is always there.
inline void makeLoopbackAccessible(VinRequest *request)
{
    request->setAccessibilitySource([]() { return QNetworkAccessManager::Accessible; });
}

// The same for every request object below the owner (a VinDecode has one); false if
// there is none.
inline bool makeLoopbackAccessibleBelow(QObject *owner)
{
    const QList<VinRequest *> requests = owner->findChildren<VinRequest *>();
    for (VinRequest *request : requests)
        makeLoopbackAccessible(request);
    return !requests.isEmpty();
}
