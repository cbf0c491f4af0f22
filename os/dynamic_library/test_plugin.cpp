// A small library for the loader's tests: one exported function and one exported counter.
extern "C" {
__attribute__((visibility("default"))) int zuvo_test_plugin_answer() { return 42; }
__attribute__((visibility("default"))) int zuvo_test_plugin_counter = 0;
}
