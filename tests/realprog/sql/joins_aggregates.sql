CREATE TABLE dept(id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE emp(id INTEGER PRIMARY KEY, dept INT REFERENCES dept(id), name TEXT, salary REAL);
INSERT INTO dept VALUES (1, 'eng'), (2, 'ops'), (3, 'empty');
INSERT INTO emp VALUES (1, 1, 'a', 100.5), (2, 1, 'b', 200.25), (3, 2, 'c', 50), (4, NULL, 'd', 75), (5, 2, 'e', 50);
SELECT e.name, d.name FROM emp e JOIN dept d ON e.dept = d.id ORDER BY e.id;
SELECT e.name, d.name FROM emp e LEFT JOIN dept d ON e.dept = d.id ORDER BY e.id;
SELECT d.name, e.name FROM dept d LEFT JOIN emp e ON e.dept = d.id ORDER BY d.id, e.id;
SELECT e.name, d.name FROM emp e FULL JOIN dept d ON e.dept = d.id ORDER BY coalesce(e.id, 99), d.id;
SELECT e.name, d.name FROM emp e CROSS JOIN dept d WHERE d.id < 3 ORDER BY 1, 2;
SELECT d.name, count(e.id), sum(e.salary), avg(e.salary), group_concat(e.name, '+')
  FROM dept d LEFT JOIN emp e ON e.dept = d.id GROUP BY d.id ORDER BY d.id;
SELECT dept, sum(salary) AS s FROM emp GROUP BY dept HAVING s > 90 ORDER BY s DESC;
SELECT name FROM emp WHERE salary > (SELECT avg(salary) FROM emp) ORDER BY name;
SELECT name FROM emp e WHERE EXISTS (SELECT 1 FROM dept d WHERE d.id = e.dept AND d.name = 'ops') ORDER BY 1;
SELECT name FROM emp WHERE dept IN (SELECT id FROM dept WHERE name <> 'eng') ORDER BY 1;
SELECT name FROM emp UNION SELECT name FROM dept ORDER BY 1;
SELECT name FROM emp INTERSECT SELECT 'a' ORDER BY 1;
SELECT dept FROM emp EXCEPT SELECT id FROM dept ORDER BY 1;
SELECT DISTINCT salary FROM emp ORDER BY salary DESC LIMIT 2 OFFSET 1;
SELECT count(DISTINCT dept), max(name), min(salary) FROM emp;
SELECT salary, count(*) FROM emp GROUP BY salary ORDER BY 2 DESC, 1;
SELECT e1.name, e2.name FROM emp e1, emp e2 WHERE e1.salary = e2.salary AND e1.id < e2.id;
SELECT d.name, (SELECT max(salary) FROM emp WHERE dept = d.id) FROM dept d ORDER BY 1;
SELECT * FROM emp NATURAL JOIN (SELECT 1 AS id, 'x' AS extra) ORDER BY 1;
SELECT name, iif(salary > 70, 'high', 'low'), CASE dept WHEN 1 THEN 'one' WHEN 2 THEN 'two' ELSE 'none' END
  FROM emp ORDER BY id;
