// Leak-checker suppressions for the test binary: variable declaration names
// are never released by design, so their blocks are not leaks to report.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:var_name_copy\n";
}
