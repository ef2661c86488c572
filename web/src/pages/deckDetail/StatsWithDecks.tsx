// My Stats with the deck features in place, as the page shell loads it.
import StatsPage from "../stats/StatsPage";
import { installDeckFeatures } from "./install";

installDeckFeatures();

export default StatsPage;
