// What the meta, sets and tracker slices put into the store. The shell reads these when they
// are there; each feature's slice makes its fields required when it joins the store. The meta slice
// reads `refreshSets` through this view, so it does not depend on the sets slice.
export interface FeatureSlices {
  meta: { date?: string } | null;
  loading: boolean;
  feedStatus: "live" | "cached" | string | null;
  lastRefresh: string | null;
  refreshMeta(): Promise<void>;
  refreshSets(): Promise<void> | void;
  initTracker(): Promise<void> | void;
  refreshTracker(): Promise<void> | void;
  restoreCloudHistory(): Promise<void> | void;
}
