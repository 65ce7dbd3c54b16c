int fixture_unit_Sources;
