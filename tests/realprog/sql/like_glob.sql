SELECT 'abc' LIKE 'a%', 'ABC' LIKE 'a_c', 'abc' LIKE 'b%', 'a%c' LIKE 'a\%c' ESCAPE '\', 'axc' LIKE 'a\%c' ESCAPE '\';
SELECT 'abc' GLOB 'a*', 'ABC' GLOB 'a*', 'abc' GLOB 'a?c', 'abc' GLOB '[a-c]bc', 'xbc' GLOB '[^a-c]bc', 'a]' GLOB 'a[]]';
SELECT 'ÄÖ' LIKE 'äö', 'hello world' LIKE '%o w%', '' LIKE '%', NULL LIKE 'a', 'aaa' LIKE 'a%a%a';
PRAGMA case_sensitive_like = ON;
SELECT 'ABC' LIKE 'a%';
PRAGMA case_sensitive_like = OFF;
CREATE TABLE w(s TEXT);
INSERT INTO w VALUES ('apple'), ('Apricot'), ('banana'), ('cherry'), ('apple pie'), ('grape'), (NULL);
SELECT s FROM w WHERE s LIKE 'ap%' ORDER BY s;
SELECT s FROM w WHERE s GLOB '*an*' ORDER BY s;
SELECT s FROM w WHERE s NOT GLOB '*[aeiou]' ORDER BY s;
SELECT upper(s), lower(s), length(s), substr(s, 2, 3), replace(s, 'a', 'A'), instr(s, 'p'), trim(s, 'ae'),
  ltrim(s, 'a'), rtrim(s, 'e') FROM w ORDER BY s;
SELECT char(72, 105, 0x263A), unicode('€'), hex('€'), length('€uro'), octet_length('€uro'), substr('€uro', 2);
SELECT quote('a''b'), quote(12), quote(1.5), quote(NULL), concat('a', NULL, 1, 2.5), concat_ws('-', 'x', NULL, 'y');
SELECT s || '!' FROM w WHERE s REGEXP '^a.*e$' ORDER BY 1;
SELECT string_agg(s, ',' ORDER BY s DESC) FROM w;
