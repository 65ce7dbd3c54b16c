// The target that makes the tests' precompiled header needs a source.
