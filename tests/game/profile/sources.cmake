# Tests of the profile record.
