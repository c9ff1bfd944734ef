// Holds the embedded SQL files of the database design.
