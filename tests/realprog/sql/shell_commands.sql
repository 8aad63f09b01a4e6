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
