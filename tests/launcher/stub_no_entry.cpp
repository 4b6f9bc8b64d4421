// A library that loads but does not export the modern front end's entry.
extern "C" int clickory_something_else() { return 0; }
