#!/usr/bin/env python3
"""Writes a pair of SQLite databases for the comparison benchmark:
    gen_dbcompare_pair.py DB1 DB2 KEYED_ROWS KEYLESS_ROWS CHANGES
DB1 holds a keyed table `parts` and a keyless table `readings`; DB2 is DB1 with CHANGES
differences: changed values, removed and added keyed rows, removed and added keyless rows.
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


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    db1, db2 = sys.argv[1], sys.argv[2]
    keyed, keyless, changes = (int(value) for value in sys.argv[3:6])
    for path in (db1, db2):
        if os.path.exists(path):
            os.remove(path)
    build_db1(db1, keyed, keyless)
    shutil.copyfile(db1, db2)
    change_db2(db2, keyed, keyless, changes)


if __name__ == "__main__":
    main()
