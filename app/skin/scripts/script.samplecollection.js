// The sample collection.
