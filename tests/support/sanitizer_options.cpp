// The sanitizers' defaults for the test programs: leaks in the GL and windowing libraries are not ours to
// report, and undefined behaviour stops the test with a stack trace.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
