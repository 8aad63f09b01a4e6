// Pass 2: the ELF32 relocatable object, written through libelf.
#pragma once

void aspass2();
