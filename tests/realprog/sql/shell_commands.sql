CREATE TABLE sc(a INT, b TEXT, c REAL, d BLOB);
INSERT INTO sc VALUES (1, 'one', 1.5, x'01'), (2, 'two, "quoted"', NULL, NULL), (3, 'x''y', -2e10, x'ffee');
.headers on
.mode column
SELECT * FROM sc;
.mode csv
SELECT * FROM sc;
.mode json
SELECT * FROM sc;
.mode insert sc2
SELECT * FROM sc;
.mode box
SELECT a, b FROM sc;
.mode line
SELECT * FROM sc WHERE a = 1;
.mode list
.headers off
.dump
.schema
.tables
.sha3sum
.testcase shellcheck
SELECT a * 2 FROM sc ORDER BY a;
.check <<END
2
4
6
END
.mode list
.once dumped.sql
.dump
CREATE TABLE copy AS SELECT * FROM sc WHERE 0;
.import --csv --skip 1 /dev/null copy
.mode quote
SELECT * FROM sc ORDER BY a;
.dbinfo
.intck
.expert
SELECT b FROM sc WHERE a > 1 ORDER BY c;
.stats off
.show
CREATE TABLE tracked(k INTEGER PRIMARY KEY, v);
INSERT INTO tracked VALUES (1, 'old'), (2, 'gone');
.session open main s1
.session s1 attach tracked
INSERT INTO tracked VALUES (3, 'four');
UPDATE tracked SET v = 'new' WHERE k = 1;
DELETE FROM tracked WHERE k = 2;
.session s1 changeset changes.bin
.session s1 close
SELECT length(readfile('changes.bin')), hex(readfile('changes.bin'));
.open copy.db
.read dumped.sql
SELECT * FROM sc ORDER BY a;
.sha3sum
