CREATE VIRTUAL TABLE docs USING fts5(title, body, tokenize = 'porter unicode61');
INSERT INTO docs VALUES ('compilers', 'a compiler translates running programs into machine code'),
  ('databases', 'the database keeps tables and indexes on pages of a file'),
  ('assemblers', 'an assembler turns mnemonic code into object files'),
  ('linkers', 'the linker joins object files and resolves the symbols of programs');
SELECT title FROM docs WHERE docs MATCH 'program' ORDER BY rank;
SELECT title, snippet(docs, 1, '[', ']', '...', 4), printf('%.4f', bm25(docs)) FROM docs WHERE docs MATCH 'object OR code' ORDER BY rank;
SELECT title, highlight(docs, 1, '<', '>') FROM docs WHERE docs MATCH 'body:file*' ORDER BY title;
SELECT count(*) FROM docs WHERE docs MATCH 'NEAR(object files, 2)';
CREATE VIRTUAL TABLE old USING fts4(content);
INSERT INTO old VALUES ('alpha beta gamma'), ('beta delta'), ('gamma gamma epsilon');
SELECT rowid, offsets(old), quote(matchinfo(old)) FROM old WHERE old MATCH 'gamma' ORDER BY rowid;
CREATE VIRTUAL TABLE boxes USING rtree(id, x0, x1, y0, y1);
WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 400)
  INSERT INTO boxes SELECT i, i % 20, i % 20 + 1.5, i / 20, i / 20 + 2.25 FROM r;
SELECT count(*), min(id), max(id) FROM boxes WHERE x0 <= 5 AND x1 >= 5 AND y0 <= 7 AND y1 >= 7;
SELECT id FROM boxes WHERE x0 > 18.5 AND y1 < 3 ORDER BY id;
SELECT rtreecheck('boxes');
CREATE VIRTUAL TABLE shapes USING geopoly(name);
INSERT INTO shapes(_shape, name) VALUES ('[[0,0],[4,0],[4,3],[0,3],[0,0]]', 'rect'), ('[[1,1],[2,1],[1.5,2],[1,1]]', 'tri');
SELECT name, geopoly_area(_shape), geopoly_json(geopoly_bbox(_shape)) FROM shapes ORDER BY name;
SELECT name FROM shapes WHERE geopoly_contains_point(_shape, 1.5, 1.2) ORDER BY name;
SELECT geopoly_json(geopoly_xform('[[0,0],[1,0],[1,1],[0,0]]', 2, 0, 0, 2, 1, 1)), geopoly_svg('[[0,0],[1,0],[1,1],[0,0]]');
CREATE TABLE nums(g INT, v REAL);
WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 101) INSERT INTO nums SELECT i % 3, i * 1.5 FROM r;
SELECT g, median(v), percentile(v, 25), percentile_cont(v, 0.9), percentile_disc(v, 0.9) FROM nums GROUP BY g ORDER BY g;
SELECT value FROM carray(NULL, 0) UNION ALL SELECT 1;
CREATE INDEX nums_g ON nums(g);
ANALYZE;
SELECT tbl, idx, neq, nlt, ndlt, hex(sample) FROM sqlite_stat4 WHERE tbl = 'nums' ORDER BY idx, nlt LIMIT 6;
SELECT name, pageno, pagetype, ncell, payload FROM dbstat WHERE name = 'nums' ORDER BY pageno;
SELECT count(*), sum(length(data)) FROM sqlite_dbpage;
SELECT sql FROM sqlite_stmt WHERE sql LIKE 'SELECT sql%';
SELECT count(*), sqlite_offset(v) > 0 FROM nums;
SELECT count(*) FROM bytecode('SELECT * FROM nums WHERE g = 1');
INSERT INTO docs(docs) VALUES ('integrity-check');
PRAGMA integrity_check;
