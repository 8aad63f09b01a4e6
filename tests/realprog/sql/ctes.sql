WITH RECURSIVE cnt(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM cnt WHERE n < 20) SELECT group_concat(n) FROM cnt;
WITH RECURSIVE fib(a, b, i) AS (SELECT 0, 1, 0 UNION ALL SELECT b, a + b, i + 1 FROM fib WHERE i < 90)
  SELECT i, a FROM fib WHERE i % 10 = 0 OR i > 85;
WITH RECURSIVE fact(n, f) AS (SELECT 1, 1.0 UNION ALL SELECT n + 1, f * (n + 1) FROM fact WHERE n < 30)
  SELECT n, f, printf('%.6e', f) FROM fact WHERE n IN (10, 20, 25, 30);
CREATE TABLE tree(id INTEGER PRIMARY KEY, parent INT, name TEXT);
INSERT INTO tree VALUES (1, NULL, 'root'), (2, 1, 'usr'), (3, 1, 'etc'), (4, 2, 'bin'), (5, 2, 'lib'), (6, 4, 'cc');
WITH RECURSIVE path(id, p, depth) AS (SELECT id, '/' || name, 0 FROM tree WHERE parent IS NULL
  UNION ALL SELECT t.id, path.p || '/' || t.name, depth + 1 FROM tree t JOIN path ON t.parent = path.id)
  SELECT * FROM path ORDER BY p;
WITH RECURSIVE m(x, y, it) AS (SELECT 0.0, 0.0, 0 UNION ALL SELECT x * x - y * y + 0.25, 2 * x * y + 0.5, it + 1 FROM m
  WHERE it < 25 AND x * x + y * y < 4) SELECT it, round(x, 10), round(y, 10) FROM m ORDER BY it DESC LIMIT 3;
WITH a(v) AS (VALUES (3), (1), (2)), b AS MATERIALIZED (SELECT v * 2 AS w FROM a) SELECT * FROM a, b ORDER BY v, w;
WITH RECURSIVE sieve(n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM sieve WHERE n < 200)
  SELECT group_concat(n, ' ') FROM sieve s WHERE NOT EXISTS (SELECT 1 FROM sieve d WHERE d.n < s.n AND d.n * d.n <= s.n AND s.n % d.n = 0);
