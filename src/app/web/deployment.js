// Where the page's game services are. A deployment on nginx (deploy/) answers this file with its own,
// which names the page's own origin; this one, served with the build anywhere else, names none, and the
// game plays on its local provider. The address's `?services=` wins over either.
