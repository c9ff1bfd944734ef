// Holds the embedded documents of the program.
