// What the meta, sets and tracker slices put into the store. The shell reads these when they
// are there; each feature's slice makes its fields required when it joins the store.
export interface FeatureSlices {
  meta: { date?: string } | null;
  loading: boolean;
  feedStatus: "live" | "cached" | string | null;
  lastRefresh: string | null;
  refreshMeta(): Promise<void>;
  sets: unknown;
  refreshSets(): Promise<void> | void;
  daysUntilNextSet(): number | null;
  initTracker(): Promise<void> | void;
  refreshTracker(): Promise<void> | void;
  restoreCloudHistory(): Promise<void> | void;
}
