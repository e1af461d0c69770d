#include "xmlscanner.h"
#include "ziparchive.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

// Collects what the scanner hands on: elements with their attributes, and text.
class RecordingHandler : public XmlScanner::Handler
{
public:
    bool startElement(const std::string &name, const std::vector<XmlScanner::Attribute> &attributes) override
    {
        events += "<" + name;
        for (const XmlScanner::Attribute &attribute : attributes)
            events += " " + attribute.name + "=[" + attribute.value + "]";
        events += ">";
        return true;
    }
    bool endElement(const std::string &name) override
    {
        events += "</" + name + ">";
        return true;
    }
    bool text(const char *data, size_t size) override
    {
        events.append(data, size);
        return true;
    }

    std::string events;
};

// The program's reading back of its workbook, built from its own source files: the XML
// scanner, on documents fed in pieces of every small size, so that every token also
// comes split, and the zip reader on a workbook that the program wrote, whole and damaged.
class TestVytDbCompareReadBack : public QObject
{
    Q_OBJECT

    // Scans the document in pieces of the given size; whether it is well-formed and complete.
    static bool scan(const QByteArray &document, int piece, XmlScanner::Handler *handler, QString &error)
    {
        XmlScanner scanner(handler);
        bool read = true;
        for (int start = 0; read && start < document.size(); start += piece)
            read = scanner.read(document.constData() + start, static_cast<size_t>(std::min(piece, document.size() - start)));
        const bool whole = read && scanner.finish();
        error = QString::fromStdString(scanner.error());
        return whole;
    }

    static QByteArray file(const QString &path)
    {
        QFile input(path);
        return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    }

    static bool writeFile(const QString &path, const QByteArray &content)
    {
        QFile output(path);
        return output.open(QIODevice::WriteOnly) && output.write(content) == content.size();
    }

    // Reads every entry of a zip file; false with the first reason when one does not read.
    static bool readAll(const QString &path, int &entries, QString &error)
    {
        ZipArchive archive(QFile::encodeName(path).toStdString());
        std::string reason;
        bool read = archive.open(reason);
        entries = read ? static_cast<int>(archive.entries().size()) : 0;
        for (size_t i = 0; read && i < archive.entries().size(); ++i)
            read = archive.read(archive.entries()[i], [](const char *, size_t) { return true; }, reason);
        error = QString::fromStdString(reason);
        return read;
    }

    QTemporaryDir m_dir;
    QByteArray m_workbook;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A workbook of the program's, over two empty databases: its summary and its parts.
        for (const char *name : {"a.db", "b.db"})
            QVERIFY(writeFile(m_dir.filePath(QString::fromLatin1(name)), QByteArray()));
        QProcess program;
        program.start(QStringLiteral(VYT_DBCOMPARE), {"-d", m_dir.filePath("a.db"), "-c", m_dir.filePath("b.db"), "-o",
                                                     m_dir.filePath("report.xlsx")});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        m_workbook = file(m_dir.filePath("report.xlsx"));
        QVERIFY(m_workbook.startsWith("PK"));
    }

    void xmlDocuments_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("wellFormed");
        const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
        QTest::newRow("declaration, root, empty elements") << declaration + "<a><b/><c x='1'/></a>" << true;
        QTest::newRow("'>' and the other quote in a value") << QByteArray("<a x=\"1 > 0 'y'\" y='\"'>t</a>") << true;
        QTest::newRow("references") << QByteArray("<a x=\"&lt;&#x41;&#66;\">&amp;&apos;&quot;&gt;&#233;</a>") << true;
        QTest::newRow("comment, instruction, CDATA") << QByteArray("<!-- c --><a><?pi data?><![CDATA[<&>]]></a><!--e-->")
                                                     << true;
        QTest::newRow("UTF-8 text and names") << QByteArray("<\xc3\xa4 n=\"\xf0\x9f\x98\x80\">\xe2\x82\xac</\xc3\xa4>\n") << true;
        QTest::newRow("white space around the root") << QByteArray("\n <a>\n</a >\r\n") << true;

        QTest::newRow("cut in the text") << declaration + "<a><t>text" << false;
        QTest::newRow("cut in a tag") << QByteArray("<a><t x=\"1\"></t></a") << false;
        QTest::newRow("cut in a reference") << QByteArray("<a>&am") << false;
        QTest::newRow("cut in a UTF-8 sequence") << QByteArray("<a>\xe2\x82") << false;
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("end tag of another element") << QByteArray("<a><t>x</a></t>") << false;
        QTest::newRow("text after the root") << QByteArray("<a/>x") << false;
        QTest::newRow("a second root") << QByteArray("<a/><b/>") << false;
        QTest::newRow("declaration not at the start") << QByteArray(" <?xml version=\"1.0\"?><a/>") << false;
        QTest::newRow("reference not defined") << QByteArray("<a>&nbsp;</a>") << false;
        QTest::newRow("'&' alone") << QByteArray("<a>a & b</a>") << false;
        QTest::newRow("'<' in a value") << QByteArray("<a x=\"<\"/>") << false;
        QTest::newRow("attribute twice") << QByteArray("<a x=\"1\" x=\"2\"/>") << false;
        QTest::newRow("attribute without quotes") << QByteArray("<a x=1/>") << false;
        QTest::newRow("attributes run together") << QByteArray("<a x=\"1\"y=\"2\"/>") << false;
        QTest::newRow("invalid UTF-8") << QByteArray("<a>\xc3\x28</a>") << false;
        QTest::newRow("overlong UTF-8") << QByteArray("<a>\xc0\xaf</a>") << false;
        QTest::newRow("a control character") << QByteArray("<a>\x01</a>", 9) << false;
        QTest::newRow("a NUL") << QByteArray("<a>\0</a>", 8) << false;
        QTest::newRow("a character reference XML does not allow") << QByteArray("<a>&#1;</a>") << false;
        QTest::newRow("document type") << QByteArray("<!DOCTYPE a><a/>") << false;
        QTest::newRow("\"--\" in a comment") << QByteArray("<a><!-- a -- b --></a>") << false;
    }
    void xmlDocuments()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, wellFormed);
        for (int piece = 1; piece <= 8; ++piece) {
            QString error;
            QVERIFY2(scan(document, piece, nullptr, error) == wellFormed,
                     qPrintable(QStringLiteral("in pieces of %1: %2").arg(piece).arg(error)));
            QCOMPARE(error.isEmpty(), wellFormed);
        }
    }

    // Names, values and text as they read, references resolved, whatever the pieces.
    void xmlContentHandedOn()
    {
        const QByteArray document = "<?xml version=\"1.0\"?><sst n=\"2\"><si><t xml:space=\"preserve\"> a&amp;b &lt;&#x20AC;"
                                    "</t></si><si q='x&quot;y'/></sst>";
        const std::string expected = "<sst n=[2]><si><t xml:space=[preserve]> a&b <\xe2\x82\xac</t></si><si q=[x\"y]></si></sst>";
        for (int piece = 1; piece <= 8; ++piece) {
            RecordingHandler handler;
            QString error;
            QVERIFY2(scan(document, piece, &handler, error), qPrintable(error));
            QCOMPARE(handler.events, expected);
        }
    }

    void zipReadsWhole()
    {
        int entries = 0;
        QString error;
        QVERIFY2(readAll(m_dir.filePath("report.xlsx"), entries, error), qPrintable(error));
        QProcess unzip;
        unzip.start(QStringLiteral(PELKO_UNZIP), {"-Z1", m_dir.filePath("report.xlsx")});
        QVERIFY(unzip.waitForFinished(30000));
        QCOMPARE(entries, unzip.readAllStandardOutput().count('\n'));
    }

    // A workbook damaged as a disk could leave it: cut short at its end or anywhere before,
    // or with a byte changed in an entry's data.
    void zipDamaged_data()
    {
        QTest::addColumn<int>("cutAt");  // the size it is cut to, or -1
        QTest::addColumn<int>("flipAt"); // a byte changed, or -1
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut by one byte") << m_workbook.size() - 1 << -1 << "no end record";
        QTest::newRow("cut in its directory") << m_workbook.size() - 100 << -1 << "no end record";
        QTest::newRow("cut in half") << m_workbook.size() / 2 << -1 << "no end record";
        // The first entry's data starts after its local header, its name and its extra field.
        const auto field = [this](int offset) { return static_cast<unsigned char>(m_workbook[offset]) | static_cast<unsigned char>(m_workbook[offset + 1]) << 8; };
        QTest::newRow("a byte of the first entry's data") << -1 << 30 + field(26) + field(28) + 20
                                                          << "part '[Content_Types].xml' does not inflate";
        QTest::newRow("the first entry's local header") << -1 << 0 << "part '[Content_Types].xml' is not where";
    }
    void zipDamaged()
    {
        QFETCH(int, cutAt);
        QFETCH(int, flipAt);
        QFETCH(QString, reason);
        QByteArray damaged = m_workbook;
        if (cutAt >= 0)
            damaged.truncate(cutAt);
        if (flipAt >= 0)
            damaged[flipAt] = static_cast<char>(damaged[flipAt] ^ 0x55);
        const QString path = m_dir.filePath(QStringLiteral("damaged.xlsx"));
        QVERIFY(writeFile(path, damaged));
        int entries = 0;
        QString error;
        QVERIFY(!readAll(path, entries, error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompareReadBack)
#include "tst_vytdbcompare_readback.moc"
