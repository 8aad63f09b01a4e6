CREATE TABLE item(id INTEGER PRIMARY KEY, name TEXT NOT NULL, price REAL, qty INT DEFAULT 0,
  total REAL GENERATED ALWAYS AS (price * qty) STORED, label TEXT AS (upper(name) || ':' || qty)) STRICT;
INSERT INTO item(name, price, qty) VALUES ('nut', 0.25, 100), ('bolt', 0.5, 40), ('gear', 12.75, 3) RETURNING id, total, label;
INSERT INTO item(name, price, qty) VALUES ('cog', 'cheap', 1);
UPDATE item SET qty = qty * 2 WHERE price < 1 RETURNING name, qty, total;
DELETE FROM item WHERE name = 'bolt' RETURNING *;
CREATE TABLE stock(sku TEXT PRIMARY KEY, n INT);
INSERT INTO stock VALUES ('a', 1), ('b', 2);
INSERT INTO stock VALUES ('a', 10), ('c', 3) ON CONFLICT(sku) DO UPDATE SET n = n + excluded.n WHERE excluded.n > 5;
INSERT INTO stock VALUES ('b', 1) ON CONFLICT DO NOTHING;
SELECT * FROM stock ORDER BY sku;
CREATE INDEX item_cheap ON item(name) WHERE price < 1;
CREATE INDEX item_lower ON item(lower(name), qty DESC);
EXPLAIN QUERY PLAN SELECT name FROM item WHERE price < 1 AND name > 'a';
EXPLAIN QUERY PLAN SELECT * FROM item WHERE lower(name) = 'gear';
SELECT name, qty FROM item WHERE lower(name) = 'gear';
SELECT x FROM (SELECT column1 AS x FROM (VALUES (3), (NULL), (1), (2))) ORDER BY x NULLS LAST;
SELECT x FROM (SELECT column1 AS x FROM (VALUES (3), (NULL), (1), (2))) ORDER BY x DESC NULLS FIRST;
SELECT 1 IS DISTINCT FROM NULL, NULL IS NOT DISTINCT FROM NULL, 2 IS NOT 2, NULL IS NULL;
SELECT name, (SELECT group_concat(sku) FROM (SELECT sku FROM stock ORDER BY n DESC LIMIT 2)) FROM item ORDER BY id LIMIT 1;
SELECT column1 AS a, column2 AS b, count(*) FROM (VALUES (1, 'x'), (1, 'y'), (2, 'x'), (1, 'x')) GROUP BY a, b ORDER BY 3 DESC, 1, 2;
SELECT typeof(x), x FROM (SELECT 1 AS x UNION ALL SELECT 1.0 UNION ALL SELECT '1' UNION ALL SELECT x'31' UNION ALL SELECT NULL) ORDER BY x;
SELECT CASE WHEN n > 5 THEN 'many' WHEN n > 1 THEN 'some' ELSE 'one' END, count(*) FROM stock GROUP BY 1 ORDER BY 1;
SELECT name FROM item WHERE name IN (SELECT 'nut' UNION SELECT 'gear') AND qty BETWEEN 1 AND 1000 ORDER BY name;
SELECT sum(qty) FILTER (WHERE price > 1), count(*) FILTER (WHERE price <= 1) FROM item;
CREATE TABLE e(k INTEGER PRIMARY KEY, p INT REFERENCES e(k), v TEXT);
INSERT INTO e VALUES (1, NULL, 'a'), (2, 1, 'b'), (3, 2, 'c'), (4, 2, 'd');
WITH RECURSIVE up(k, path) AS (SELECT 4, 'd' UNION ALL SELECT e.p, e2.v || '/' || path FROM up JOIN e ON e.k = up.k
  JOIN e e2 ON e2.k = e.p) SELECT path FROM up ORDER BY length(path) DESC LIMIT 1;
SELECT printf('%q|%Q|%w', 'O''Neil', 'x', 'a"b');
SELECT json_object('items', (SELECT json_group_array(json_object('n', name, 't', total)) FROM item));
.recover
