// Logs through the program's logger and exits: "logchild <text>" writes one debug line,
// "logchild --fatal <text>" writes a debug line and then ends with a fatal message.
#include "appstartup.h"
#include "globalutility.h"

#include <QCoreApplication>
#include <QDebug>

int main(int argc, char *argv[])
{
    AppStartup::setIdentity();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    GlobalUtility::setupAppDataLocation();
    GlobalUtility::instance()->installMessageHandler();
    if (args.value(1) == QLatin1String("--fatal")) {
        qDebug() << "before fatal";
        qFatal("%s", qPrintable(args.value(2)));
    }
    qDebug() << args.value(1);
    return 0;
}
