int $256
ret $70000
enter $70000, $0
shll $256, %eax
