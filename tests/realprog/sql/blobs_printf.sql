SELECT hex(x'00010203fffe'), length(x'0001020304'), typeof(x''), quote(x'deadbeef');
SELECT hex(zeroblob(5)), length(randomblob(0)), length(zeroblob(1000));
SELECT hex(CAST('abc' AS BLOB)), CAST(x'414243' AS TEXT), hex(substr(x'0102030405', 2, 3));
SELECT unhex('48656c6c6f'), hex(unhex('zz')), instr(x'01020304', x'0304');
CREATE TABLE b(k INTEGER PRIMARY KEY, v BLOB);
WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 50)
  INSERT INTO b SELECT i, zeroblob(i * 97) FROM r;
SELECT sum(length(v)), count(*) FROM b;
UPDATE b SET v = v || x'ff' WHERE k % 7 = 0;
SELECT k, length(v), hex(substr(v, -1)) FROM b WHERE k % 7 = 0;
SELECT printf('%d|%5d|%-5d|%05d|%+d|%x|%X|%o|%c', 42, 42, 42, 42, 42, 255, 255, 8, 65);
SELECT printf('%f|%.2f|%10.3f|%e|%.3E|%g|%G', 3.14159265, 2.5, -1.0/3, 12345.678, 0.000123, 1e20, 1e-10);
SELECT printf('%s|%10s|%-10s|%.2s|%q|%Q|%w', 'abc', 'right', 'left', 'trunc', 'it''s', NULL, 'a"b');
SELECT printf('%lld|%llu|%i|%%|%z', 9223372036854775807, -1, -7, 'zz');
SELECT printf('%,d|%!.20g|%.30f', 1234567890, 0.1, 1.0/3.0);
SELECT format('%s-%d', 'x', 7), printf('%*d|%.*f', 6, 12, 3, 2.71828);
SELECT printf('%.0f|%.1f|%.15g|%.17g|%.20e', 0.5, 0.05, 0.1 + 0.2, 0.1 + 0.2, 1.0/7);
