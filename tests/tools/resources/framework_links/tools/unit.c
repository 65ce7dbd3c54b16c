int fixture_unit_tools;
