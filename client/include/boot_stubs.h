// PLACEHOLDERS for boot steps whose real code is not in the tree yet. Each
// function here does nothing, or the least that lets the boot go on. Whoever lands the real function deletes its
// declaration here and its body in boot_stubs.cpp, and includes the real
// header in main.cpp instead.
#pragma once

