CREATE TABLE v(i INTEGER PRIMARY KEY, x INT, r REAL);
WITH RECURSIVE g(i, x) AS (SELECT 0, 12345 UNION ALL
  SELECT i + 1, (x * 1103515245 + 12345) % 2147483648 FROM g WHERE i < 20000)
  INSERT INTO v SELECT i, x - 1073741824, (x - 1073741824) *
    CASE i % 6 WHEN 0 THEN 1e-300 WHEN 1 THEN 1e-5 WHEN 2 THEN 1.0 WHEN 3 THEN 3e7 WHEN 4 THEN 1e290 ELSE 1e-310 END / 7.0
  FROM g;
CREATE TABLE forms(i, f);
INSERT INTO forms SELECT i, printf('%.17g|%.6e|%g|%.3f|%d|%x|%!.20g|%s', r, r, r, r % 1e15, x, x, r, r) FROM v;
INSERT INTO forms SELECT i, printf('%d|%d|%d|%d|%d|%s', x * x, x * x * x, x << (i % 64), x >> (i % 64), x % 97,
  CAST(x * x * x * x AS TEXT)) FROM v;
INSERT INTO forms SELECT i, printf('%s|%s|%s|%s', CAST(CAST(printf('%.15g', r) AS REAL) = r AS TEXT),
  CAST(printf('%.17g', r) AS REAL) = r, round(r, i % 10), CAST(r AS INTEGER)) FROM v;
INSERT INTO forms SELECT i, printf('%s|%s|%s', CAST(x AS REAL) / 3, x / 3, (x * 1.0 + 0.5) * 2) FROM v;
SELECT i / 2000, count(*), hex(sha3(group_concat(f, ','), 256)) FROM (SELECT i, f FROM forms ORDER BY rowid) GROUP BY i / 2000;
SELECT f FROM forms WHERE i IN (1, 77, 4321) ORDER BY rowid;
SELECT sum(r), avg(r), total(x), sum(x), min(r), max(r) FROM v;
