// The schema catalogue and the screen inventory are generated resources of this library.
