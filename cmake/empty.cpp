// Placeholder so that a folder without sources still forms an object library.
