/*
 * Checks, as a Qt Test case, that FilePathUrl turns a stored local path into the fully encoded URL
 * of the folder a dialog should open at, and turns a dialog URL back into a local path. Each _data
 * slot fills a table, and its paired slot runs once per row and checks both directions of the
 * conversion. seenFromQml registers the QML types and calls the same two methods through the
 * FilePathUrl singleton from a component built in memory, once with a url property and once with a
 * plain string.
 */
#include "filepathurl.h"
#include "qmlregistration.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The conversions between stored local paths and the file dialogs' URLs, for names that a
// joined "file://" text gets wrong, and the same conversions as the pages call them.
class TestFilePathUrl : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folders;

private Q_SLOTS:
    // A stored file path; the folder URL a dialog opens at, fully encoded; the local path
    // that URL stands for.
    void folderUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "/tmp/exports/vin.csv" << "file:///tmp/exports" << "/tmp/exports";
        // The space becomes %20 and the hash %23; left as a bare #, everything after it would be
        // read as a URL fragment and drop out of the path.
        QTest::newRow("hash") << "/tmp/run #2/vin.csv" << "file:///tmp/run%20%232" << "/tmp/run #2";
        QTest::newRow("question mark") << "/tmp/why?/a.db" << "file:///tmp/why%3F" << "/tmp/why?";
        // A literal percent is encoded as %25, so the folder /tmp/%41 is not decoded to /tmp/A on
        // the way back.
        QTest::newRow("percent and hex digits") << "/tmp/%41/a.db" << "file:///tmp/%2541" << "/tmp/%41";
        QTest::newRow("blanks") << "/tmp/two  words /a.db" << "file:///tmp/two%20%20words%20" << "/tmp/two  words ";
        QTest::newRow("non-ASCII") << QStringLiteral("/tmp/Größe/日本/a.db")
                                   << "file:///tmp/Gr%C3%B6%C3%9Fe/%E6%97%A5%E6%9C%AC"
                                   << QStringLiteral("/tmp/Größe/日本");
        QTest::newRow("network share") << "//server/share/AC data/a.db" << "file://server/share/AC%20data"
                                       << "//server/share/AC data";
        // The parent of a file in the root is the root itself, so the URL keeps its trailing
        // slash.
        QTest::newRow("file in the root") << "/a.db" << "file:///" << "/";
        // An empty path yields the root folder rather than an empty URL.
        QTest::newRow("nothing stored yet") << "" << "file:///" << "/";
        // A bare file name has no folder part, so the expected folder is the process's working
        // directory, computed when the test runs.
        QTest::newRow("relative path") << "report.xlsx" << QUrl::fromLocalFile(QDir::currentPath()).toString(QUrl::FullyEncoded)
                                       << QDir::currentPath();
        // A stored folder (one chosen in a folder dialog, or the default before any file) is
        // where the dialog opens.
        const QString folder = m_folders.path() + QStringLiteral("/run #2%41 x");
        QVERIFY(QDir().mkpath(folder));
        // The expected URL is built by hand: the temporary folder's own path is percent-encoded
        // with / left as is, then the fixed tail has %20 for each space, %23 for the hash and %25
        // for the percent.
        const QString url = "file://" + QUrl::toPercentEncoding(m_folders.path(), "/") + "/run%20%232%2541%20x";
        // This path exists as a directory, so it is kept whole, unlike the /tmp rows above, where
        // the last part is cut off as a file name.
        QTest::newRow("a folder") << folder << url << folder;
        QTest::newRow("a file in that folder") << folder + "/vin.csv" << url << folder;
        QTest::newRow("the root folder") << "/" << "file:///" << "/";
#ifdef Q_OS_WIN
        QTest::newRow("drive") << "C:/run #2/vin.csv" << "file:///C:/run%20%232" << "C:/run #2";
        QTest::newRow("drive root") << "C:/vin.csv" << "file:///C:/" << "C:/";
        // Backslashes are accepted and come back as forward slashes in both the URL and the
        // folder.
        QTest::newRow("native separators") << "C:\\run #2\\vin.csv" << "file:///C:/run%20%232" << "C:/run #2";
#endif
    }
    void folderUrl()
    {
        QFETCH(QString, path);
        QFETCH(QString, url);
        QFETCH(QString, folder);
        const FilePathUrl convert;
        // Compared in fully encoded form, so a URL that only decodes to the same text would still
        // fail the row.
        const QUrl folderUrl = convert.folderUrl(path);
        QCOMPARE(folderUrl.toString(QUrl::FullyEncoded), url);
        // The round trip: the folder URL must map back to exactly the expected folder text.
        QCOMPARE(convert.localPath(folderUrl), folder);
        // What a dialog gives for the stored file comes back as that file's path.
        if (!path.isEmpty())
            QCOMPARE(convert.localPath(QUrl::fromLocalFile(path)), QDir::fromNativeSeparators(path));
    }

    void localPath_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");
        QTest::newRow("hash") << "file:///tmp/run%20%232/vin.csv" << "/tmp/run #2/vin.csv";
        QTest::newRow("question mark") << "file:///tmp/why%3F/a.db" << "/tmp/why?/a.db";
        QTest::newRow("encoded percent") << "file:///tmp/%2541/a.db" << "/tmp/%41/a.db";
        QTest::newRow("non-ASCII, encoded") << "file:///tmp/Gr%C3%B6%C3%9Fe/a.db" << QStringLiteral("/tmp/Größe/a.db");
        // A host in a file URL becomes a path with two leading slashes.
        QTest::newRow("network share") << "file://server/share/a.db" << "//server/share/a.db";
        // An empty URL and any scheme other than file both give an empty path rather than an
        // error.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("not a local file") << "https://example.org/a.db" << "";
    }
    void localPath()
    {
        QFETCH(QString, url);
        QFETCH(QString, path);
        QCOMPARE(FilePathUrl().localPath(QUrl(url)), path);
    }

    // The pages call the singleton with their dialogs' url values and with texts.
    void seenFromQml()
    {
        // Runs before the component is compiled; otherwise the AppTools 1.0 import would not
        // resolve.
        QmlRegistration::registerTypes();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // fromText passes a string holding %3F, which must decode to a question mark, and folder
        // is computed from fromUrl, so the result of one call feeds the other.
        component.setData("import QtQml 2.12\n"
                          "import AppTools 1.0\n"
                          "QtObject {\n"
                          "  property url chosen: \"file:///tmp/run%20%232/vin.csv\"\n"
                          "  property string fromUrl: FilePathUrl.localPath(chosen)\n"
                          "  property string fromText: FilePathUrl.localPath(\"file://server/share/a%3F.db\")\n"
                          "  property url folder: FilePathUrl.folderUrl(fromUrl)\n"
                          "}",
                          QUrl());
        // create() returns null on a compile or creation error; the unique_ptr deletes the object
        // when the slot ends.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("fromUrl").toString(), QStringLiteral("/tmp/run #2/vin.csv"));
        QCOMPARE(object->property("fromText").toString(), QStringLiteral("//server/share/a?.db"));
        // Compared as QUrl values, so the expected folder URL is built with fromLocalFile rather
        // than written out.
        QCOMPARE(object->property("folder").toUrl(), QUrl::fromLocalFile(QStringLiteral("/tmp/run #2")));
    }
};

QTEST_GUILESS_MAIN(TestFilePathUrl)
#include "tst_filepathurl.moc"
