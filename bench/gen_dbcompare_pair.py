#!/usr/bin/env python3
"""Writes a pair of SQLite databases for the comparison benchmark:
    gen_dbcompare_pair.py DB1 DB2 KEYED_ROWS KEYLESS_ROWS CHANGES
    gen_dbcompare_pair.py --large|--zeros|--nocase DB1 DB2 ROWS BLOB_MB TEXT_MB
DB1 holds a keyed table `parts` and a keyless table `readings`; DB2 is DB1 with CHANGES
differences: changed values, removed and added keyed rows, removed and added keyless rows.
With --large, DB1 holds a keyless table `samples` of ROWS rows of large values: a blob of
BLOB_MB megabytes (random bytes; zero bytes with --zeros) and, unless TEXT_MB is 0, a text
of TEXT_MB megabytes; in DB2 the last row's blob differs in its last byte. With --nocase,
`samples` is keyed by a text under COLLATE NOCASE, whose order no index gives.
The rows are made by SQLite itself (recursive queries), so that large pairs are quick."""
import os
import shutil
import sqlite3
import sys


def build_db1(path, keyed, keyless):
    db = sqlite3.connect(path)
    db.executescript(f"""
        PRAGMA journal_mode = OFF;
        PRAGMA synchronous = OFF;
        CREATE TABLE parts(id INTEGER PRIMARY KEY, code TEXT, name TEXT, qty INTEGER, price REAL);
        CREATE TABLE readings(machine TEXT, item TEXT, value REAL, n INTEGER);
        BEGIN;
        WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < {keyed})
        INSERT INTO parts SELECT i, printf('P%08d', i), 'part ' || (i * 7919 % 100003), i % 1000, (i % 10007) / 100.0 FROM s;
        WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < {keyless})
        INSERT INTO readings SELECT 'M' || (i % 17), 'item ' || (i * 31 % 997), (i % 5003) / 10.0, i % 7 FROM s;
        COMMIT;
    """)
    db.close()


def change_db2(path, keyed, keyless, changes):
    # Changes are spread over the tables: 40% changed values, 20% removed and 20% added
    # keyed rows, 10% removed and 10% added keyless rows.
    updated, removed, added = changes * 4 // 10, changes * 2 // 10, changes * 2 // 10
    keyless_removed = changes // 10
    keyless_added = changes - updated - removed - added - keyless_removed
    step = max(1, keyed // max(1, updated + removed))
    db = sqlite3.connect(path)
    db.executescript(f"""
        PRAGMA journal_mode = OFF;
        PRAGMA synchronous = OFF;
        BEGIN;
        WITH RECURSIVE s(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM s WHERE k < {updated} - 1)
        UPDATE parts SET price = price + 1 WHERE id IN (SELECT 1 + k * {step} FROM s);
        WITH RECURSIVE s(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM s WHERE k < {removed} - 1)
        DELETE FROM parts WHERE id IN (SELECT 2 + ({updated} + k) * {step} FROM s);
        WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < {added})
        INSERT INTO parts SELECT {keyed} + k, printf('N%08d', k), 'new part ' || k, k, k / 4.0 FROM s;
        DELETE FROM readings WHERE rowid IN (SELECT rowid FROM readings WHERE rowid % {max(1, keyless // max(1, keyless_removed))} = 0 LIMIT {keyless_removed});
        WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < {keyless_added})
        INSERT INTO readings SELECT 'X' || (k % 5), 'new item ' || k, k / 8.0, k FROM s;
        COMMIT;
    """)
    db.close()


def build_large(db1, db2, kind, rows, blob_mb, text_mb):
    blob, text = blob_mb * 1024 * 1024, text_mb * 1024 * 1024
    keyed = kind == "--nocase"
    db = sqlite3.connect(db1)
    db.executescript(f"""
        PRAGMA journal_mode = OFF;
        PRAGMA synchronous = OFF;
        CREATE TABLE samples({'name TEXT COLLATE NOCASE PRIMARY KEY, ' if keyed else ''}n INTEGER, data BLOB, note TEXT);
        BEGIN;
        WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < {rows})
        INSERT INTO samples SELECT {"printf('Sample %04d', i), " if keyed else ''}i,
            {'zeroblob' if kind == "--zeros" else 'randomblob'}({blob}), CASE WHEN {text} > 0 THEN printf('%.{text}c', 'a') END FROM s;
        COMMIT;
    """)
    db.close()
    shutil.copyfile(db1, db2)
    db = sqlite3.connect(db2)
    data = bytearray(db.execute("SELECT data FROM samples WHERE n = ?", (rows,)).fetchone()[0])
    data[-1] ^= 1
    db.execute("UPDATE samples SET data = ? WHERE n = ?", (bytes(data), rows))
    db.commit()
    db.close()


def main():
    large = len(sys.argv) == 7 and sys.argv[1] in ("--large", "--zeros", "--nocase")
    if len(sys.argv) != 6 and not large:
        sys.exit(__doc__)
    arguments = sys.argv[2:] if large else sys.argv[1:]
    db1, db2 = arguments[0], arguments[1]
    for path in (db1, db2):
        if os.path.exists(path):
            os.remove(path)
    if large:
        build_large(db1, db2, sys.argv[1], *(int(value) for value in arguments[2:5]))
        return
    keyed, keyless, changes = (int(value) for value in arguments[2:5])
    build_db1(db1, keyed, keyless)
    shutil.copyfile(db1, db2)
    change_db2(db2, keyed, keyless, changes)


if __name__ == "__main__":
    main()
