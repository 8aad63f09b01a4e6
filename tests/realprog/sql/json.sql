SELECT json('{"a":1,"b":[1,2,3],"c":{"d":null}}'), json_valid('{"a":'), json_valid('[1,2]');
SELECT json_extract('{"a":{"b":[10,20,30]}}', '$.a.b[1]'), '{"x":"y"}' -> '$.x', '{"x":"y"}' ->> '$.x', json_type('[1,"a",2.5,null,true]', '$[2]');
SELECT json_array(1, 'two', 3.5, NULL, json('{"k":true}')), json_object('a', 1, 'b', 'x', 'c', json_array());
SELECT json_set('{"a":1}', '$.b', 2, '$.a', 10), json_insert('[1,2]', '$[#]', 3), json_replace('{"a":1}', '$.a', 'z'), json_remove('[1,2,3]', '$[1]');
SELECT json_patch('{"a":1,"b":{"c":2}}', '{"b":{"c":null,"d":4},"e":5}'), json_array_length('[1,[2,3],4]'), json_quote('he said "hi"');
SELECT key, value, type, path FROM json_each('{"x":1,"y":[true,false],"z":"s"}') ORDER BY key;
SELECT fullkey, atom, type FROM json_tree('{"a":[1,{"b":2.25}],"c":null}') ORDER BY id;
CREATE TABLE j(doc TEXT);
WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 100)
  INSERT INTO j SELECT json_object('id', i, 'sq', i * i, 'tags', json_array('t' || (i % 3), i % 2 = 0)) FROM r;
SELECT count(*), sum(doc ->> '$.sq'), max(doc ->> '$.id') FROM j WHERE doc ->> '$.tags[1]' = 1;
SELECT doc ->> '$.tags[0]' AS t, count(*) FROM j GROUP BY t ORDER BY t;
SELECT json_group_array(i) FROM (SELECT doc ->> '$.id' AS i FROM j WHERE i < 6);
SELECT json_group_object(doc ->> '$.id', doc ->> '$.sq') FROM j WHERE doc ->> '$.id' <= 3;
SELECT json('[1e400, -0.0, 1.5e-300, 9223372036854775808, 123456789012345678901234567890]');
SELECT json_pretty('{"a":[1,2],"b":{}}'), jsonb_extract(jsonb('{"q":[7,8]}'), '$.q[1]'), hex(jsonb('[1]'));
SELECT json_error_position('{"a":1,}'), json('  [1 , 2]  '), json5 FROM (SELECT json('{a:1, b:''x'', c:0x1F,}') AS json5);
