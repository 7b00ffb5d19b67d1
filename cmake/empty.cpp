// Gives every library a source of its own, so that one whose folder holds nothing for the system
// being built still builds.
