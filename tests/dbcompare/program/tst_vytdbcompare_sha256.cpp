/*
 * Checks the Sha256 class by feeding messages to add() in slices and comparing finish()'s bytes,
 * as lowercase hex, with expected digests. Each data row gives a message, a slice size and a
 * digest, so buffering across calls and block edges is exercised. copyGoesOnAlone() checks that a
 * copy, made by construction or by assignment, carries the bytes fed so far and then runs apart
 * from its source.
 */
#include "sha256.h"

#include <QTest>

// The comparison program's SHA-256, built from its own source file, against the digests
// that the standard gives for its examples, the message fed whole or in pieces of any size.
class TestVytDbCompareSha256 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knownDigests_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("piece"); // bytes given to one add(), 0 for the whole message at once
        QTest::addColumn<QByteArray>("digest");

        const QByteArray empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        const QByteArray abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        const QByteArray twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
        const QByteArray twoBlocksDigest = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
        const QByteArray long896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
                                   "lmnopqrsmnopqrstnopqrstu";
        const QByteArray long896Digest = "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1";
        const QByteArray million(1000000, 'a');
        const QByteArray millionDigest = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

        QTest::newRow("empty") << QByteArray() << 0 << empty;
        QTest::newRow("abc") << QByteArray("abc") << 0 << abc;
        QTest::newRow("abc byte by byte") << QByteArray("abc") << 1 << abc;
        // 56 bytes leave 8 in the 64-byte block, too few for the padding's marker byte and 8-byte
        // length, so finish() must hash one more block.
        QTest::newRow("448 bits: padding takes a second block") << twoBlocks << 0 << twoBlocksDigest;
        QTest::newRow("448 bits in pieces of 5") << twoBlocks << 5 << twoBlocksDigest;
        QTest::newRow("896 bits") << long896 << 0 << long896Digest;
        // 112 bytes as 63 then 49: the second add() completes the first block from the buffer and
        // leaves 48 bytes held.
        QTest::newRow("896 bits in pieces of 63") << long896 << 63 << long896Digest;
        QTest::newRow("a million bytes") << million << 0 << millionDigest;
        QTest::newRow("a million bytes in pieces of 64") << million << 64 << millionDigest;
        // 1000 is 15 blocks and 40 bytes, so the bytes held between calls change from one add() to
        // the next.
        QTest::newRow("a million bytes in pieces of 1000") << million << 1000 << millionDigest;
    }
    void knownDigests()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, piece);
        QFETCH(QByteArray, digest);
        Sha256 sha;
        // Piece 0 means one add() of the whole message; for the empty message the loop makes no
        // add() at all, and max keeps the step above zero.
        const int step = piece > 0 ? piece : std::max(1, message.size());
        for (int at = 0; at < message.size(); at += step)
            sha.add(message.constData() + at, static_cast<size_t>(std::min(step, message.size() - at)));
        const Sha256::Digest result = sha.finish();
        QVERIFY(!sha.failed());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(result.data()), int(result.size())).toHex(), digest);
    }

    // A copy and the original, each fed on its own from where the copy was made.
    void copyGoesOnAlone()
    {
        Sha256 first;
        first.add("ab", 2);
        Sha256 second(first);
        Sha256 third;
        third.add("x", 1);
        // Assignment replaces the "x" already fed to third, so third goes on from "ab"; the 54
        // bytes after make the 56-byte message of the two-block row.
        third = first;
        first.add("c", 1);
        second.add("c", 1);
        third.add("cdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 54);
        const auto hex = [](const Sha256::Digest &digest) {
            return QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())).toHex();
        };
        QCOMPARE(hex(first.finish()), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(hex(second.finish()), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(hex(third.finish()), QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
        QVERIFY(!first.failed() && !second.failed() && !third.failed());
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompareSha256)
#include "tst_vytdbcompare_sha256.moc"
